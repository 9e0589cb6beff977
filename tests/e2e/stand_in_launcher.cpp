/*
 * Runs a private dbus-daemon from a configuration written into a fresh temporary directory, reads
 * the daemon's address from a pipe, and opens two connections to it. A filter on the launcher
 * connection answers GetAll of org.a11y.Status and GetAddress on /org/a11y/bus itself. It records
 * each asker in the shared State under its mutex and wakes waiters on its condition variable. The
 * other connection sends PropertiesChanged signals. The destructor removes the filter, closes both
 * connections, stops the daemon and deletes the directory.
 */
#include "stand_in_launcher.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <gio/gio.h>

#include "gdbus.h"
#include "read_line.h"

namespace e2e {

namespace {

constexpr const char* k_launcher = "org.a11y.Bus";
constexpr const char* k_launcher_path = "/org/a11y/bus";
// The limit for every call to the bus driver, in milliseconds.
constexpr int k_call_timeout_ms = 10'000;

// A call to the bus itself; takes `parameters` (floating).
void call_bus(GDBusConnection* connection, const char* method, GVariant* parameters)
{
    GError* error = nullptr;
    // The call consumes the floating `parameters`. A failed call throws, and a reply is only
    // unreferenced, so its contents are never checked.
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, &error);
    if (!reply)
        gdbus::throw_error(std::string("org.freedesktop.DBus.") + method, error);
    g_variant_unref(reply);
}

// A bus that starts nothing, lets anyone own any name and send anything, and
// lets a monitor see it all.
std::string configuration(const std::string& socket)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path="
        + socket
        + "</listen>\n"
          "  <auth>EXTERNAL</auth>\n"
          "  <policy context=\"default\">\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n"
          "    <allow own=\"*\"/>\n"
          "  </policy>\n"
          "</busconfig>\n";
}

void reply_with(GDBusConnection* connection, GDBusMessage* call, GVariant* body)
{
    // `body` is floating, so the reply message takes it. The reply is sent without waiting, and
    // only the local reference is dropped.
    GDBusMessage* reply = g_dbus_message_new_method_reply(call);
    g_dbus_message_set_body(reply, body);
    g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(reply);
}

// Runs on GIO's worker thread for every message in and out: the launcher's
// two questions are answered here and noted.
GDBusMessage* serve(GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer data)
{
    // Returning the message unchanged lets GIO deliver it as usual. This covers everything
    // outgoing, every signal or reply, and any call to another path.
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL
        || g_strcmp0(g_dbus_message_get_path(message), k_launcher_path) != 0)
        return message;
    // `data` is the heap-allocated shared_ptr handed to add_filter, so two dereferences reach the
    // State.
    auto& state = **static_cast<std::shared_ptr<StandInLauncher::State>*>(data);
    const char* interface = g_dbus_message_get_interface(message);
    const char* member = g_dbus_message_get_member(message);
    const std::string sender = g_dbus_message_get_sender(message) ? g_dbus_message_get_sender(message) : "";
    GVariant* arguments = g_dbus_message_get_body(message);
    const char* asked_of = nullptr;
    // `asked_of` stays null unless the body is exactly one string. "&s" borrows it from the
    // message, which outlives its use here.
    if (arguments && g_variant_is_of_type(arguments, G_VARIANT_TYPE("(s)")))
        g_variant_get(arguments, "(&s)", &asked_of);
    if (g_strcmp0(interface, "org.freedesktop.DBus.Properties") == 0 && g_strcmp0(member, "GetAll") == 0
        && g_strcmp0(asked_of, "org.a11y.Status") == 0) {
        {
            // The asker is recorded before the reply goes out, so a client holding the answer will
            // find its name already listed.
            const std::lock_guard lock(state.mutex);
            state.status_questions.push_back(sender);
        }
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        // `enabled` is atomic, so it is read without the mutex.
        g_variant_builder_add(&properties, "{sv}", "IsEnabled", g_variant_new_boolean(state.enabled ? TRUE : FALSE));
        g_variant_builder_add(&properties, "{sv}", "ScreenReaderEnabled", g_variant_new_boolean(FALSE));
        reply_with(connection, message, g_variant_new("(a{sv})", &properties));
    } else if (g_strcmp0(interface, "org.a11y.Bus") == 0 && g_strcmp0(member, "GetAddress") == 0) {
        {
            const std::lock_guard lock(state.mutex);
            state.address_questions.push_back(sender);
        }
        // `accessibility_bus` is set before the filter is added and never changed afterwards, so
        // it is read without the lock.
        reply_with(connection, message, g_variant_new("(s)", state.accessibility_bus.c_str()));
    } else {
        return message;
    }
    // This wakes wait_for_status_questions, whose predicate ignores wake-ups caused by address
    // questions.
    state.changed.notify_all();
    g_object_unref(message);
    // Returning null stops delivery, and the filter must drop its reference to the message it
    // swallows.
    return nullptr;
}

void forget_state(gpointer data)
{
    // The destroy notify for the filter's data. Deleting this copy releases the filter's share of
    // State.
    delete static_cast<std::shared_ptr<StandInLauncher::State>*>(data);
}

}

StandInLauncher::StandInLauncher(std::string accessibility_bus_address, Clock::duration start_budget)
    : m_directory((std::filesystem::temp_directory_path() / "e2e-stand-in-XXXXXX").string())
    , m_state(std::make_shared<State>())
{
    m_state->accessibility_bus = std::move(accessibility_bus_address);
    // mkdtemp rewrites the trailing Xs in place, which is why it is given the string's own buffer.
    if (!mkdtemp(m_directory.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + m_directory);
    const std::string config = m_directory + "/bus.conf";
    std::ofstream(config) << configuration(m_directory + "/bus");

    int ends[2];
    // Both ends close on exec. Only the write end is named in inherited_fd, and its number is what
    // --print-address writes to.
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    ProgramOptions options;
    options.arguments = { "--config-file=" + config, "--nofork", "--print-address=" + std::to_string(ends[1]) };
    options.inherited_fd = ends[1];
    try {
        m_daemon = std::make_unique<Program>(DBUS_DAEMON, options);
    } catch (...) {
        // If the daemon cannot start, both ends are closed before rethrowing.
        close(ends[0]);
        close(ends[1]);
        throw;
    }
    // The parent's write end is closed so the pipe reaches end of file if the daemon exits without
    // writing.
    close(ends[1]);
    m_address = read_line(ends[0], Deadline(start_budget), "the stand-in bus's address pipe");
    close(ends[0]);
    if (m_address.empty())
        throw std::runtime_error("the stand-in dbus-daemon reported no address: " + m_daemon->standard_error());

    m_launcher = gdbus::connect(m_address, "stand-in bus");
    m_other = gdbus::connect(m_address, "stand-in bus");
    // GIO may still run the filter after it is removed, so the filter owns a
    // share of what it fills, which GIO drops once it no longer calls it.
    m_filter = g_dbus_connection_add_filter(m_launcher, serve, new std::shared_ptr<State>(m_state), forget_state);
}

StandInLauncher::~StandInLauncher()
{
    // Removing the filter first stops new calls to serve. The State stays alive until GIO calls
    // forget_state.
    if (m_launcher)
        g_dbus_connection_remove_filter(m_launcher, m_filter);
    gdbus::close(m_launcher);
    gdbus::close(m_other);
    m_daemon.reset();
    std::error_code error;
    std::filesystem::remove_all(m_directory, error);
}

void StandInLauncher::take_name()
{
    // Flags of 0 request the name with no queueing or replacement options.
    call_bus(m_launcher, "RequestName", g_variant_new("(su)", k_launcher, 0U));
}

void StandInLauncher::drop_name()
{
    call_bus(m_launcher, "ReleaseName", g_variant_new("(s)", k_launcher));
}

void StandInLauncher::send_status_change_from_another(const std::string& destination)
{
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "IsEnabled", g_variant_new_boolean(TRUE));
    GError* error = nullptr;
    // A null destination broadcasts the signal.
    if (!g_dbus_connection_emit_signal(m_other, destination.empty() ? nullptr : destination.c_str(), k_launcher_path,
            "org.freedesktop.DBus.Properties", "PropertiesChanged",
            g_variant_new("(sa{sv}as)", "org.a11y.Status", &changed, nullptr), &error))
        gdbus::throw_error("sending PropertiesChanged", error);
    // The bus handles a connection's messages in order: once it answers this
    // call, it has passed the signal on to those it was for.
    call_bus(m_other, "GetId", nullptr);
}

std::vector<std::string> StandInLauncher::status_questions() const
{
    const std::lock_guard lock(m_state->mutex);
    // The list is copied under the lock because serve appends to it on GIO's worker thread.
    return m_state->status_questions;
}

std::vector<std::string> StandInLauncher::address_questions() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->address_questions;
}

bool StandInLauncher::wait_for_status_questions(std::size_t count, const Deadline& deadline) const
{
    std::unique_lock lock(m_state->mutex);
    // The predicate is checked under the lock before any wait, so earlier questions count. For
    // example, with count 2 and one question recorded, it returns true at the second question, or
    // false when the deadline runs out.
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(deadline.remaining_ms()),
        [&] { return m_state->status_questions.size() >= count; });
}

}
