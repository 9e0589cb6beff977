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
struct _AtspiAccessible; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): libatspi's own name for AtspiAccessible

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
    // AT-SPI's name for the role: "frame", "push button", "image", ...
    std::string role() const;
    std::string accessible_id() const;
    // Of the application the object belongs to.
    std::string toolkit_name() const;
    pid_t process_id() const;
    // AT-SPI's names for the states: "visible", "focused", ...
    std::set<std::string> states() const;
    // On the screen.
    Rect extents() const;

    std::vector<std::string> action_names() const;
    void do_action(int index) const;

    Size image_size() const;
    std::string image_description() const;

private:
    explicit Accessible(_AtspiAccessible* adopted);

    _AtspiAccessible* m_object;
};

// Role, name and id, for messages.
std::ostream& operator<<(std::ostream& out, const Accessible& accessible);

// Among the desktop's children now: the application whose process is `pid`.
std::optional<Accessible> application_of(pid_t pid);
// Waits until the application of `pid` is among the desktop's children.
std::optional<Accessible> wait_for_application(pid_t pid, const Deadline& deadline);

}
