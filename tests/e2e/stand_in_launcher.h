#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deadline.h"
#include "program.h"

// GIO's type, declared here so that tests see none of GLib's headers.
struct _GDBusConnection; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): GIO's own name for GDBusConnection

namespace e2e {

// A session bus of the test's own (a dbus-daemon that starts no services), on
// which the test itself plays the accessibility bus's launcher: it owns
// org.a11y.Bus when told to, answers the status question (GetAll of
// org.a11y.Status) as told, and the address question with the address it was
// given. Another connection of its own sends what any client of a bus may.
class StandInLauncher {
public:
    explicit StandInLauncher(std::string accessibility_bus_address, Clock::duration start_budget = 10s);
    ~StandInLauncher();
    StandInLauncher(const StandInLauncher&) = delete;
    StandInLauncher& operator=(const StandInLauncher&) = delete;

    // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return m_address; }

    // What GetAll answers from now on for IsEnabled.
    void set_enabled(bool enabled) { m_state->enabled = enabled; }

    // Owning org.a11y.Bus or not, as the launcher starts and ends.
    void take_name();
    void drop_name();

    // Sends PropertiesChanged saying that org.a11y.Status's IsEnabled is now
    // true from the other connection, to every listener when `destination`
    // is empty, else to that client; returns once the bus has passed it on.
    void send_status_change_from_another(const std::string& destination);

    // The clients that asked each question, one name for each time asked.
    std::vector<std::string> status_questions() const;
    std::vector<std::string> address_questions() const;
    bool wait_for_status_questions(std::size_t count, const Deadline& deadline) const;

    // What the launcher's connection has seen, filled on GIO's worker thread.
    struct State {
        std::string accessibility_bus;
        std::atomic<bool> enabled = false;
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::vector<std::string> status_questions;
        std::vector<std::string> address_questions;
    };

private:
    std::string m_directory;
    std::unique_ptr<Program> m_daemon;
    std::string m_address;
    std::shared_ptr<State> m_state;
    _GDBusConnection* m_launcher = nullptr;
    _GDBusConnection* m_other = nullptr;
    unsigned m_filter = 0;
};

}
