#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "deadline.h"

namespace e2e {

// A session bus that hangs, as a busy or broken one does, on a socket of the
// test's own. At first it accepts no one, and its queue of connections waiting
// to be accepted is full. Once it serves, it lets every client in, answers
// Hello, and then answers nothing: it only notes the methods called.
class FakeBus {
public:
    FakeBus();
    ~FakeBus();
    FakeBus(const FakeBus&) = delete;
    FakeBus& operator=(const FakeBus&) = delete;

    // A D-Bus address for DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return m_address; }

    // Whether a connect to the socket now would find the queue full.
    bool queue_full() const;

    // Accepts the connections waiting and those that come, from now on.
    void serve();

    // Waits until some client has called `member`.
    bool wait_for_call(const std::string& member, const Deadline& deadline) const;
    // Waits until more than `seen` calls have been made in all.
    bool wait_for_calls_beyond(std::size_t seen, const Deadline& deadline) const;
    // The members called so far, in order.
    std::vector<std::string> calls() const;

private:
    void run();

    std::string m_directory;
    std::string m_path;
    std::string m_address;
    int m_listener = -1;
    std::vector<int> m_fillers; // this process's own connections, which fill the queue
    int m_wake[2] = { -1, -1 }; // a pipe that wakes the thread to serve or to end
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_called;
    std::vector<std::string> m_calls;
    std::thread m_thread;
};

}
