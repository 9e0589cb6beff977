#pragma once

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>

namespace e2e {

// A display on this machine's TCP port 6000 + N that passes each connection
// on to an X server's local socket the way a slow link does: every read,
// either way, is held `delay` before it is written on, in order. A relay may
// also pass on only the server's first `server_reads` reads and hold all it
// says after, as a server that answers at first and then falls silent.
class DisplayRelay {
public:
    struct Options {
        std::chrono::milliseconds delay { 0 };
        int server_reads = std::numeric_limits<int>::max();
    };

    // `server_display` is ":N", the server's local display.
    DisplayRelay(const std::string& server_display, Options options);
    ~DisplayRelay();
    DisplayRelay(const DisplayRelay&) = delete;
    DisplayRelay& operator=(const DisplayRelay&) = delete;

    // The name a client connects to, "127.0.0.1:N".
    const std::string& name() const { return m_name; }
    // How many of the server's reads have been passed on so far.
    int server_reads_passed() const { return m_server_reads_passed.load(); }

private:
    void run();

    std::string m_server_socket;
    Options m_options;
    std::string m_name;
    int m_listener = -1;
    int m_stop[2] = { -1, -1 }; // written to end the relay's thread
    std::atomic<int> m_server_reads_passed { 0 };
    std::thread m_thread; // last: it starts once the rest is made
};

}
