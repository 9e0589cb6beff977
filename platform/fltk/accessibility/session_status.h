#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Whether the session wants accessibility, asked of the session bus as Qt and
// GTK programs ask it: the properties IsEnabled and ScreenReaderEnabled of
// org.a11y.Status on org.a11y.Bus, now and whenever they change, as they do when
// a screen reader starts. The bus is not asked to start the service when it
// does not run.

namespace fltk::accessibility {

class SessionStatus {
public:
    // Connects, sends the question and returns, without waiting for the bus.
    // `enabled` is called once, from the event loop, when the session says
    // accessibility is on: in its answer or later; the connection then
    // closes. Null, with `error` set, when the question cannot be sent.
    static std::unique_ptr<SessionStatus> ask(const std::string& bus_address, std::function<void()> enabled,
        std::string& error);

    ~SessionStatus();
    SessionStatus(const SessionStatus&) = delete;
    SessionStatus& operator=(const SessionStatus&) = delete;

private:
    enum class Outcome {
        waiting,  // for more from the bus
        enabled,  // the session said yes
        finished, // the bus is gone, or sent what is no answer
    };

    SessionStatus(int socket, std::function<void()> enabled);
    static void readable(int fd, void* data);
    Outcome read();
    Outcome take_input();
    void close() noexcept;

    int m_socket;
    std::function<void()> m_enabled;
    std::string m_input;
    std::uint32_t m_last_question; // the serial of the question last sent
    bool m_signed_in = false;
};

}
