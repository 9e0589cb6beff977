#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "deadline.h"
#include "program.h"

// GIO's type, declared here so that tests see none of GLib's headers.
struct _GDBusConnection; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): GIO's own name for GDBusConnection

namespace e2e {

// A private D-Bus session bus, made as dbus-run-session makes one: a
// dbus-daemon of its own whose address this process exports in
// DBUS_SESSION_BUS_ADDRESS, so that libatspi and the programs it starts find
// it. Only one may exist at a time.
//
// What the bus activates (the accessibility bus launcher, which starts an
// accessibility bus and the registry) inherits a private XDG_RUNTIME_DIR, so
// that suites running at the same time never share the accessibility bus's
// socket, and settings held in memory, so that nothing reaches the user's
// settings. The destructor ends them all.
class SessionBus {
public:
    explicit SessionBus(Clock::duration start_budget = 10s);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return m_address; }

    // Sets org.a11y.Status IsEnabled and ScreenReaderEnabled, as a desktop's
    // settings do. The first call activates the accessibility bus launcher.
    void set_accessibility(bool enabled, bool screen_reader_enabled);

    // Where the accessibility bus listens, asked of its launcher.
    std::string accessibility_bus_address();

    // The process behind the connection that owns `name` (a unique or a
    // well-known name); nothing when no one owns it.
    std::optional<pid_t> owner_process(const std::string& name);

    struct Process {
        pid_t pid = 0;
        std::string command;
    };
    // Every process started for this bus, however it was started and whoever
    // its parent is now: the daemon, what it activated, what those started.
    std::vector<Process> processes() const;

    // Ends the bus and waits up to `grace` for all its processes to end. Those
    // still running then are killed and returned.
    std::vector<Process> stop(Clock::duration grace = 10s);

private:
    struct Connection;
    // Made for the bus, and removed with it once all its processes are gone.
    struct RuntimeDir {
        RuntimeDir();
        ~RuntimeDir();
        RuntimeDir(const RuntimeDir&) = delete;
        RuntimeDir& operator=(const RuntimeDir&) = delete;
        std::string path;
    };

    RuntimeDir m_runtime_dir;
    std::unique_ptr<Program> m_daemon;
    std::string m_address;
    std::unique_ptr<Connection> m_connection;
    // This process's variables as they were, set again when the bus ends.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved_environment;
};

// A message on the bus as a monitor sees it.
struct BusMessage {
    enum class Kind { method_call,
        method_return,
        error,
        signal,
        other };
    Kind kind = Kind::other;
    std::uint32_t serial = 0;
    std::uint32_t reply_serial = 0;
    bool no_auto_start = false;
    std::string sender;
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
    std::string first_argument; // when the body begins with a string
};

// Sees a copy of every message on the bus that one of its match rules
// selects, from the moment the constructor returns
// (org.freedesktop.DBus.Monitoring.BecomeMonitor).
class BusMonitor {
public:
    BusMonitor(const SessionBus& bus, const std::vector<std::string>& match_rules);
    ~BusMonitor();
    BusMonitor(const BusMonitor&) = delete;
    BusMonitor& operator=(const BusMonitor&) = delete;

    // What it has seen so far, in order.
    std::vector<BusMessage> messages() const;

    // Waits until `done` holds for all that it has seen. `done` runs on this
    // thread with no lock held, so it may make calls on the bus.
    bool wait_for(const std::function<bool(const std::vector<BusMessage>&)>& done, const Deadline& deadline) const;

    // What it has seen, filled on GIO's worker thread.
    struct Seen;

private:
    std::shared_ptr<Seen> m_seen; // shared with GIO's worker thread, which records
    _GDBusConnection* m_connection = nullptr;
    unsigned m_filter = 0;
};

}
