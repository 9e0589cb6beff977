#include "accessibility_bus.h"

#include <utility>

#include <FL/Fl.H>

#include "dbus_wire.h"

namespace fltk::accessibility {

namespace {

// The launcher answers at once when it runs; started for the question, it
// starts the accessibility bus first, which takes well under a second.
constexpr double k_patience_seconds = 5.0;

}

std::unique_ptr<AccessibilityBusQuestion> AccessibilityBusQuestion::ask(const std::string& session_bus_address,
    Answered answered, std::string& error)
{
    std::unique_ptr<AccessibilityBusQuestion> question(new AccessibilityBusQuestion(std::move(answered)));
    question->m_connection = BusConnection::open(session_bus_address, *question, error);
    if (!question->m_connection)
        return nullptr;
    // The bus may start the launcher for it, as the bridge's own question would.
    question->m_question = question->m_connection->call({ "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", std::nullopt, 0 });
    Fl::add_timeout(k_patience_seconds, timed_out, question.get());
    return question;
}

AccessibilityBusQuestion::AccessibilityBusQuestion(Answered answered)
    : m_answered(std::move(answered))
{
}

AccessibilityBusQuestion::~AccessibilityBusQuestion()
{
    Fl::remove_timeout(timed_out, this);
}

void AccessibilityBusQuestion::received(const dbus::Message& message)
{
    if (message.reply_serial == m_question)
        answer(dbus::string_answer(message));
}

void AccessibilityBusQuestion::lost()
{
    answer(std::nullopt);
}

void AccessibilityBusQuestion::timed_out(void* data)
{
    static_cast<AccessibilityBusQuestion*>(data)->answer(std::nullopt);
}

void AccessibilityBusQuestion::answer(std::optional<std::string> address)
{
    Fl::remove_timeout(timed_out, this);
    if (m_connection)
        m_connection->close();
    if (address && address->empty())
        address.reset();
    if (m_answered)
        std::exchange(m_answered, nullptr)(std::move(address));
}

}
