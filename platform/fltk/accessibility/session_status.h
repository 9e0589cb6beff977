#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bus_connection.h"

// Whether the session wants accessibility, asked of the session bus as Qt and
// GTK programs ask it: the properties IsEnabled and ScreenReaderEnabled of
// org.a11y.Status on org.a11y.Bus, now and whenever they change, as they do when
// a screen reader starts. The bus is not asked to start the service when it
// does not run.

namespace fltk::accessibility {

class SessionStatus final : private BusConnection::Listener {
public:
    // Connects, sends the question and returns, without waiting for the bus.
    // `enabled` is called once, from the event loop, when the session says
    // accessibility is on: in its answer or later; the connection then
    // closes. Null, with `error` set, when the question cannot be sent.
    static std::unique_ptr<SessionStatus> ask(const std::string& bus_address, std::function<void()> enabled,
        std::string& error);

    ~SessionStatus() = default;
    SessionStatus(const SessionStatus&) = delete;
    SessionStatus& operator=(const SessionStatus&) = delete;

private:
    explicit SessionStatus(std::function<void()> enabled);
    void received(const dbus::Message& message) override;
    void lost() override {}
    void ask_question();

    std::function<void()> m_enabled;
    std::unique_ptr<BusConnection> m_connection;
    std::uint32_t m_first_question = 0; // the serial of the first question; those after it count as well
};

}
