#pragma once

#include <functional>
#include <memory>
#include <string>

#include <dbus/dbus.h>

// Whether the session wants accessibility, asked of the session bus as Qt and
// GTK programs ask it: the properties IsEnabled and ScreenReaderEnabled of
// org.a11y.Status on org.a11y.Bus, now and whenever they change, as they do when
// a screen reader starts. libdbus is loaded for the question only, and the bus
// is not asked to start the service when it does not run.

namespace fltk::accessibility {

class SessionStatus {
public:
    // Sends the question on a connection of its own and returns. `enabled` is
    // called once, from the event loop, when the session says accessibility is
    // on: in its answer or later; the connection then closes. Null, with
    // `error` set, when the question cannot be sent.
    static std::unique_ptr<SessionStatus> ask(const std::string& bus_address, std::function<void()> enabled,
        std::string& error);

    ~SessionStatus();
    SessionStatus(const SessionStatus&) = delete;
    SessionStatus& operator=(const SessionStatus&) = delete;

private:
    struct Library;
    struct Question;

    SessionStatus(std::unique_ptr<Library> library, std::function<void()> enabled);
    static void readable(int fd, void* data);
    static DBusHandlerResult heard(DBusConnection* connection, DBusMessage* message, void* data);
    void finish();

    std::unique_ptr<Library> m_library;
    std::unique_ptr<Question> m_question; // gone once the session says yes, or the bus goes
    std::function<void()> m_enabled;
};

}
