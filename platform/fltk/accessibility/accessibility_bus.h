#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bus_connection.h"

// Where the accessibility bus listens, asked of its launcher on the session
// bus (GetAddress of org.a11y.Bus) from the event loop. The at-spi bridge asks
// the same when it finds no address of its own, and waits for the answer: a
// launcher that does not answer would hold the window.

namespace fltk::accessibility {

class AccessibilityBusQuestion final : private BusConnection::Listener {
public:
    // The address, or nothing when the launcher gave none before the deadline.
    using Answered = std::function<void(std::optional<std::string> address)>;

    // Connects, asks and returns without waiting; `answered` is called once,
    // from the event loop. Null, with `error` set, when nothing can be asked.
    static std::unique_ptr<AccessibilityBusQuestion> ask(const std::string& session_bus_address, Answered answered,
        std::string& error);

    ~AccessibilityBusQuestion();
    AccessibilityBusQuestion(const AccessibilityBusQuestion&) = delete;
    AccessibilityBusQuestion& operator=(const AccessibilityBusQuestion&) = delete;

private:
    explicit AccessibilityBusQuestion(Answered answered);
    void received(const dbus::Message& message) override;
    void lost() override;
    static void timed_out(void* data);
    void answer(std::optional<std::string> address);

    Answered m_answered;
    std::unique_ptr<BusConnection> m_connection;
    std::uint32_t m_question = 0;
};

}
