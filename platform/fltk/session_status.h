#pragma once

#include <functional>
#include <memory>
#include <string>

// Whether the session wants accessibility, asked of the session bus as Qt and
// GTK programs ask it: the properties IsEnabled and ScreenReaderEnabled of
// org.a11y.Status on org.a11y.Bus. libdbus is loaded for the question only, and
// the bus is not asked to start the service when it does not run.

namespace fltk::accessibility {

class SessionStatus {
public:
    // Sends the question on a connection of its own and returns; `answered` is
    // called once, from the event loop, when the answer comes: true when either
    // property is true, false for anything else, an error included. Null, with
    // `error` set, when the question cannot be sent.
    static std::unique_ptr<SessionStatus> ask(const std::string& bus_address, std::function<void(bool)> answered,
        std::string& error);

    ~SessionStatus();
    SessionStatus(const SessionStatus&) = delete;
    SessionStatus& operator=(const SessionStatus&) = delete;

private:
    struct Library;
    struct Question;

    SessionStatus(std::unique_ptr<Library> library, std::function<void(bool)> answered);
    static void readable(int fd, void* data);
    void finish(bool enabled);

    std::unique_ptr<Library> m_library;
    std::unique_ptr<Question> m_question; // gone once answered
    std::function<void(bool)> m_answered;
};

}
