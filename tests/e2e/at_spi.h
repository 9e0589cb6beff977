#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "deadline.h"
#include "image.h"
#include "x_session.h"

// libatspi's type, declared here so that tests see none of GLib's headers.
struct _AtspiAccessible;    // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): libatspi's own name for AtspiAccessible
struct _AtspiEvent;         // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): libatspi's own name for AtspiEvent
struct _AtspiEventListener; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): libatspi's own name for AtspiEventListener

// A thin client of AT-SPI over libatspi, as a screen reader sees the desktop.
// libatspi's calls are synchronous; what changes is read again until it holds
// (wait_until). Every failed call throws std::runtime_error.
namespace e2e::at_spi {

// libatspi keeps one connection to the accessibility bus per process, found
// when it connects through the session bus in DBUS_SESSION_BUS_ADDRESS. So
// connect once, after that bus exists, and disconnect before it ends.
void connect();
void disconnect();

// Reads `holds` again and again, letting libatspi take in what the bus sent
// between two looks, until it is true or the deadline passes.
bool wait_until(const std::function<bool()>& holds, const Deadline& deadline);

// What extents are relative to: AT-SPI's coordinate types.
enum class Coordinates {
    screen,
    window, // the top-level window the object is in
    parent, // the object's parent
};

// The roles the tests look for, as numbers on the bus (libatspi's AtspiRole).
// The numbers are AT-SPI's protocol and stay; the names libatspi gives them
// change between releases ("push button" is "button" from at-spi2-core 2.56).
enum class Role {
    desktop_frame = 14,
    frame = 23,
    image = 27,
    push_button = 43,
    application = 75,
};
// The role's name as this libatspi gives it, and its number: for messages.
std::ostream& operator<<(std::ostream& out, Role role);

// An object on the bus: the desktop, an application or one of its objects.
// What can change (children, names, states) is asked of the application anew
// each time, not of libatspi's cache, which follows the application's events
// only as far as this process has read them.
class Accessible {
public:
    static Accessible desktop();

    Accessible(const Accessible& other);
    Accessible& operator=(const Accessible& other);
    ~Accessible();

    std::vector<Accessible> children() const;
    std::string name() const;
    Role role() const;
    std::string accessible_id() const;
    // Of the application the object belongs to.
    std::string toolkit_name() const;
    pid_t process_id() const;
    // AT-SPI's names for the states: "visible", "focused", ...
    std::set<std::string> states() const;
    Rect extents(Coordinates coordinates = Coordinates::screen) const;

    // Calls `method` of `interface` (such as "org.a11y.atspi.Component") on
    // the object over the accessibility bus, as any client may call it: the
    // numbers given as 32-bit integers, then `coordinate_type` as the
    // unsigned one AT-SPI sends. Returns the integers and booleans of the
    // answer, in order.
    std::vector<long> call_with_coordinates(const std::string& interface, const std::string& method,
        const std::vector<int>& numbers, unsigned coordinate_type) const;

    std::vector<std::string> action_names() const;
    void do_action(int index) const;

    Size image_size() const;
    std::string image_description() const;

    // The same object of the same application.
    bool operator==(const Accessible& other) const;

private:
    friend class EventLog;
    explicit Accessible(_AtspiAccessible* adopted);

    _AtspiAccessible* m_object;
};

// The events of some types ("window:activate") that reach this process from
// the moment the constructor returns, as libatspi takes them in: while
// wait_until waits. A toolkit's bridge sends only the events some listener
// has asked for, and learns of them as it starts: make the log first.
class EventLog {
public:
    explicit EventLog(std::vector<std::string> types);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    struct Event {
        std::string type;
        Accessible source;
    };
    const std::vector<Event>& events() const { return m_events; }

    // Takes in what the bus has sent already, then forgets every event seen.
    void clear();

private:
    static void on_event(_AtspiEvent* event, void* data);

    std::vector<std::string> m_types;
    _AtspiEventListener* m_listener;
    std::vector<Event> m_events;
};

// Role, name and id, for messages.
std::ostream& operator<<(std::ostream& out, const Accessible& accessible);

// Among the desktop's children now: the application whose process is `pid`.
std::optional<Accessible> application_of(pid_t pid);
// Waits until the application of `pid` is among the desktop's children.
std::optional<Accessible> wait_for_application(pid_t pid, const Deadline& deadline);

}
