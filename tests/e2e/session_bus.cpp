#include "session_bus.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gio/gio.h>

#include "gdbus.h"
#include "read_line.h"

namespace e2e {

namespace {

constexpr const char* k_launcher = "org.a11y.Bus";
constexpr const char* k_launcher_path = "/org/a11y/bus";
constexpr int k_call_timeout_ms = 10'000;

[[noreturn]] void throw_errno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Takes `parameters` (floating) whatever happens.
Variant call(GDBusConnection* connection, const char* destination, const char* path, const char* interface,
    const char* method, GVariant* parameters, const char* reply_type)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, destination, path, interface, method, parameters,
        G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, &error);
    if (!reply)
        gdbus::throw_error(std::string(interface) + "." + method + " on " + destination, error);
    return Variant(reply);
}

// Both ends close with it.
struct Pipe {
    int read_end = -1;
    int write_end = -1;

    Pipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw_errno("pipe2");
        read_end = ends[0];
        write_end = ends[1];
    }
    ~Pipe()
    {
        close_write_end();
        close(read_end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void close_write_end()
    {
        if (write_end >= 0)
            close(write_end);
        write_end = -1;
    }
};

// Whether the process's environment holds `entry` exactly. False for
// processes that are gone, zombies (which have no environment left) and
// processes this user may not look into.
bool environment_holds(const std::filesystem::path& process, const std::string& entry)
{
    std::ifstream file(process / "environ", std::ios::binary);
    std::string variable;
    while (std::getline(file, variable, '\0'))
        if (variable == entry)
            return true;
    return false;
}

std::string command_of(const std::filesystem::path& process)
{
    std::ifstream file(process / "comm");
    std::string command;
    std::getline(file, command);
    return command;
}

int pidfd_open(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Waits until every one of the processes has ended or the deadline passes.
void wait_for_end(const std::vector<SessionBus::Process>& processes, const Deadline& deadline)
{
    std::vector<int> fds;
    for (const SessionBus::Process& process : processes)
        if (const int fd = pidfd_open(process.pid); fd >= 0)
            fds.push_back(fd);
    std::vector<pollfd> running;
    running.reserve(fds.size());
    for (const int fd : fds)
        running.push_back({ fd, POLLIN, 0 });
    while (!running.empty() && !deadline.passed()) {
        if (poll(running.data(), running.size(), deadline.remaining_ms()) < 0 && errno != EINTR)
            break;
        // A pidfd is readable once its process has ended.
        std::erase_if(running, [](const pollfd& end) { return end.revents != 0; });
    }
    for (const int fd : fds)
        close(fd);
}

void kill_process(pid_t pid)
{
    // By pidfd, so that a number reused meanwhile is never hit.
    const int fd = pidfd_open(pid);
    if (fd < 0)
        return;
    syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
    close(fd);
}

// The environment variables this process changes while a bus is exported.
constexpr const char* k_exported_variables[] = {
    "DBUS_SESSION_BUS_ADDRESS",
    // libatspi looks at these before the session bus: a developer's own
    // desktop session would otherwise be found first.
    "AT_SPI_BUS_ADDRESS",
    "DISPLAY",
};

}

struct SessionBus::Connection {
    explicit Connection(const std::string& address)
        : handle(gdbus::connect(address, "session bus"))
    {
    }
    ~Connection() { gdbus::close(handle); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    GDBusConnection* handle;
};

SessionBus::RuntimeDir::RuntimeDir()
    : path((std::filesystem::temp_directory_path() / "e2e-session-XXXXXX").string())
{
    if (!mkdtemp(path.data()))
        throw_errno("mkdtemp " + path);
}

SessionBus::RuntimeDir::~RuntimeDir()
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

SessionBus::SessionBus(Clock::duration start_budget)
{
    Pipe address_pipe;
    const Deadline deadline(start_budget);
    ProgramOptions options;
    options.arguments = { "--session", "--nofork", "--print-address=" + std::to_string(address_pipe.write_end) };
    options.inherited_fd = address_pipe.write_end;
    // The launcher publishes the accessibility bus on the X server it finds in
    // DISPLAY; without one it answers on this bus alone, which is what the
    // program and libatspi ask. The daemon sets the address of its own bus for
    // what it activates.
    options.environment = {
        "XDG_RUNTIME_DIR=" + m_runtime_dir.path,
        "GSETTINGS_BACKEND=memory",
        "DISPLAY",
        "AT_SPI_BUS_ADDRESS",
        "DBUS_SESSION_BUS_ADDRESS",
        "DBUS_STARTER_ADDRESS",
        "DBUS_STARTER_BUS_TYPE",
    };
    m_daemon = std::make_unique<Program>(DBUS_DAEMON, options);
    address_pipe.close_write_end();
    m_address = read_line(address_pipe.read_end, deadline, "dbus-daemon's address pipe");
    if (m_address.empty()) {
        const ExitStatus status = m_daemon->stop();
        throw std::runtime_error("dbus-daemon reported no address (" + (std::ostringstream() << status).str()
            + "): " + m_daemon->standard_error());
    }
    m_connection = std::make_unique<Connection>(m_address);
    for (const char* name : k_exported_variables) {
        const char* value = std::getenv(name);
        m_saved_environment.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("DISPLAY");
}

SessionBus::~SessionBus()
{
    try {
        for (const Process& left : stop())
            (void)std::fprintf(stderr, "killed %s (%d), left running by the private session bus\n", left.command.c_str(), left.pid);
    } catch (...) {
        // A destructor must not throw.
    }
}

void SessionBus::set_accessibility(bool enabled, bool screen_reader_enabled)
{
    const std::pair<const char*, bool> properties[] = { { "IsEnabled", enabled }, { "ScreenReaderEnabled", screen_reader_enabled } };
    for (const auto& [name, value] : properties)
        call(m_connection->handle, k_launcher, k_launcher_path, "org.freedesktop.DBus.Properties", "Set",
            g_variant_new("(ssv)", "org.a11y.Status", name, g_variant_new_boolean(value)), "()");
}

std::string SessionBus::accessibility_bus_address()
{
    const Variant reply = call(m_connection->handle, k_launcher, k_launcher_path, k_launcher, "GetAddress", nullptr, "(s)");
    const gchar* address = nullptr;
    g_variant_get(reply.get(), "(&s)", &address);
    return address;
}

std::optional<pid_t> SessionBus::owner_process(const std::string& name)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(m_connection->handle, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "GetConnectionUnixProcessID", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, k_call_timeout_ms, nullptr, &error);
    if (!reply) {
        const bool unowned = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
        if (unowned) {
            g_clear_error(&error);
            return std::nullopt;
        }
        gdbus::throw_error("GetConnectionUnixProcessID " + name, error);
    }
    const Variant owned(reply);
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    return static_cast<pid_t>(pid);
}

std::vector<SessionBus::Process> SessionBus::processes() const
{
    // Activated services leave the daemon's tree (the launcher forks twice
    // and ends up a child of init), but all inherit the private runtime
    // directory, which no other process has.
    const std::string mark = "XDG_RUNTIME_DIR=" + m_runtime_dir.path;
    std::vector<Process> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (environment_holds(entry.path(), mark))
            found.push_back({ static_cast<pid_t>(std::stol(name)), command_of(entry.path()) });
    }
    return found;
}

std::vector<SessionBus::Process> SessionBus::stop(Clock::duration grace)
{
    if (!m_daemon)
        return {};
    m_connection.reset();
    m_daemon->stop();
    m_daemon.reset();
    // The launcher ends when its session bus does, and with it the
    // accessibility bus, whose end ends the registry: a chain of ends, so the
    // processes are looked for again until none is left.
    const Deadline deadline(grace);
    std::vector<Process> left = processes();
    while (!left.empty() && !deadline.passed()) {
        wait_for_end(left, deadline);
        left = processes();
    }
    for (const Process& process : left)
        kill_process(process.pid);
    for (const auto& [name, value] : m_saved_environment) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    return left;
}

// What the monitor has seen, filled on GIO's worker thread and read on the test's.
struct BusMonitor::Seen {
    std::string own_name;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<BusMessage> messages;
};

namespace {

std::string or_empty(const char* text)
{
    return text ? text : "";
}

BusMessage::Kind kind_of(GDBusMessageType type)
{
    switch (type) {
    case G_DBUS_MESSAGE_TYPE_METHOD_CALL: return BusMessage::Kind::method_call;
    case G_DBUS_MESSAGE_TYPE_METHOD_RETURN: return BusMessage::Kind::method_return;
    case G_DBUS_MESSAGE_TYPE_ERROR: return BusMessage::Kind::error;
    case G_DBUS_MESSAGE_TYPE_SIGNAL: return BusMessage::Kind::signal;
    default: return BusMessage::Kind::other;
    }
}

BusMessage copy_of(GDBusMessage* message)
{
    BusMessage copy;
    copy.kind = kind_of(g_dbus_message_get_message_type(message));
    copy.serial = g_dbus_message_get_serial(message);
    copy.reply_serial = g_dbus_message_get_reply_serial(message);
    copy.no_auto_start = (g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_AUTO_START) != 0;
    copy.sender = or_empty(g_dbus_message_get_sender(message));
    copy.destination = or_empty(g_dbus_message_get_destination(message));
    copy.path = or_empty(g_dbus_message_get_path(message));
    copy.interface = or_empty(g_dbus_message_get_interface(message));
    copy.member = or_empty(g_dbus_message_get_member(message));
    GVariant* body = g_dbus_message_get_body(message);
    if (body && g_variant_is_of_type(body, G_VARIANT_TYPE_TUPLE) && g_variant_n_children(body) > 0) {
        const Variant first(g_variant_get_child_value(body, 0));
        if (g_variant_is_of_type(first.get(), G_VARIANT_TYPE_STRING))
            copy.first_argument = g_variant_get_string(first.get(), nullptr);
    }
    return copy;
}

// Runs on GIO's worker thread for every message in and out. Copies meant for
// others are recorded and dropped: GIO would answer a method call it cannot
// serve with an error, and a monitor that sends anything is disconnected.
GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data)
{
    if (!incoming)
        return message;
    auto& seen = **static_cast<std::shared_ptr<BusMonitor::Seen>*>(data);
    if (or_empty(g_dbus_message_get_destination(message)) == seen.own_name)
        return message;
    {
        const std::lock_guard lock(seen.mutex);
        seen.messages.push_back(copy_of(message));
    }
    seen.changed.notify_all();
    g_object_unref(message);
    return nullptr;
}

void forget_seen(gpointer data)
{
    delete static_cast<std::shared_ptr<BusMonitor::Seen>*>(data);
}

}

BusMonitor::BusMonitor(const SessionBus& bus, const std::vector<std::string>& match_rules)
    : m_seen(std::make_shared<Seen>())
    , m_connection(gdbus::connect(bus.address(), "session bus"))
{
    m_seen->own_name = or_empty(g_dbus_connection_get_unique_name(m_connection));
    // GIO may still run the filter after it is removed, so the filter owns a
    // share of what it fills, which GIO drops once it no longer calls it.
    m_filter = g_dbus_connection_add_filter(m_connection, on_message, new std::shared_ptr<Seen>(m_seen), forget_seen);
    GVariantBuilder rules;
    g_variant_builder_init(&rules, G_VARIANT_TYPE("as"));
    for (const std::string& rule : match_rules)
        g_variant_builder_add(&rules, "s", rule.c_str());
    try {
        call(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
            "BecomeMonitor", g_variant_new("(asu)", &rules, 0U), "()");
    } catch (...) {
        g_dbus_connection_remove_filter(m_connection, m_filter);
        gdbus::close(m_connection);
        throw;
    }
}

BusMonitor::~BusMonitor()
{
    g_dbus_connection_remove_filter(m_connection, m_filter);
    gdbus::close(m_connection);
}

std::vector<BusMessage> BusMonitor::messages() const
{
    const std::lock_guard lock(m_seen->mutex);
    return m_seen->messages;
}

bool BusMonitor::wait_for(const std::function<bool(const std::vector<BusMessage>&)>& done, const Deadline& deadline) const
{
    for (;;) {
        const std::vector<BusMessage> seen = messages();
        if (done(seen))
            return true;
        std::unique_lock lock(m_seen->mutex);
        const bool more = m_seen->changed.wait_for(lock, std::chrono::milliseconds(deadline.remaining_ms()),
            [&] { return m_seen->messages.size() != seen.size(); });
        if (!more)
            return false;
    }
}

}
