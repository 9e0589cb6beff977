#include "session_status.h"

#include <utility>

#include "dbus_wire.h"

namespace fltk::accessibility {

namespace {

constexpr std::string_view k_status_interface = "org.a11y.Status";
constexpr std::string_view k_status_path = "/org/a11y/bus";
constexpr std::string_view k_properties_interface = "org.freedesktop.DBus.Properties";
constexpr std::string_view k_status_service = "org.a11y.Bus";
constexpr std::string_view k_bus_service = "org.freedesktop.DBus";
constexpr std::string_view k_bus_path = "/org/freedesktop/DBus";

}

std::unique_ptr<SessionStatus> SessionStatus::ask(const std::string& bus_address, std::function<void()> enabled,
    std::string& error)
{
    std::unique_ptr<SessionStatus> status(new SessionStatus(std::move(enabled)));
    status->m_connection = BusConnection::open(bus_address, *status, error);
    if (!status->m_connection)
        return nullptr;
    // The rules under which the bus sends the status's changes, and word of
    // the service starting: only the bus, and org.a11y.Bus's owner, can send
    // what they match, as the bus sets the sender.
    status->m_connection->call({ k_bus_service, k_bus_path, k_bus_service, "AddMatch",
        "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',interface='org.freedesktop.DBus.Properties',"
        "member='PropertiesChanged',arg0='org.a11y.Status'",
        dbus::k_no_reply_expected });
    status->m_connection->call({ k_bus_service, k_bus_path, k_bus_service, "AddMatch",
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
        "member='NameOwnerChanged',arg0='org.a11y.Bus'",
        dbus::k_no_reply_expected });
    status->ask_question();
    return status;
}

SessionStatus::SessionStatus(std::function<void()> enabled)
    : m_enabled(std::move(enabled))
{
}

// The question must not start the service.
void SessionStatus::ask_question()
{
    const std::uint32_t serial = m_connection->call(
        { k_status_service, k_status_path, k_properties_interface, "GetAll", k_status_interface, dbus::k_no_auto_start });
    if (m_first_question == 0)
        m_first_question = serial;
}

// The answers to the question, and the status's changes. An error for the
// question (the service does not run) leaves the changes to listen for, and
// the service may start later with accessibility on already: it is asked again.
void SessionStatus::received(const dbus::Message& message)
{
    bool enabled = false;
    if (message.reply_serial >= m_first_question) {
        enabled = dbus::properties_say_enabled(message);
    } else if (message.type == dbus::Type::signal && !message.destination) {
        // Sent to every listener, not to this client alone: what a match rule let through.
        if (message.path == k_status_path && message.interface == k_properties_interface && message.member == "PropertiesChanged")
            enabled = dbus::change_says_enabled(message, k_status_interface);
        else if (message.path == k_bus_path && message.interface == k_bus_service && message.member == "NameOwnerChanged"
            && dbus::owner_came(message, k_status_service))
            ask_question();
    }
    if (!enabled)
        return;
    m_connection->close();
    if (m_enabled)
        std::exchange(m_enabled, nullptr)();
}

}
