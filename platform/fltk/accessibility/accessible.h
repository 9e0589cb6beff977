#pragma once

#include <string>
#include <vector>

// What the backend shows assistive tools, and the bridge that tells them. The
// widgets describe themselves through Accessible; the bridge, in a module of
// its own that is loaded only when the session asks for accessibility, turns
// them into objects on AT-SPI. Neither side sees the other's libraries: this
// header knows no FLTK and no GLib, and the module reaches the program's
// event loop through EventLoop only.

namespace fltk::accessibility {

enum class Role {
    application,
    frame,
    push_button,
    image,
};

// States an object may have, as a set of bits.
enum State : unsigned {
    k_active = 1U << 0,
    k_visible = 1U << 1,
    k_showing = 1U << 2,
    k_resizable = 1U << 3,
    k_enabled = 1U << 4,
    k_focusable = 1U << 5,
    k_focused = 1U << 6,
};

// A rectangle in screen pixels.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Box&) const = default;
};

// A widget, a window or the application, as an assistive tool sees it. Only the
// bridge calls these, from the program's one thread.
class Accessible {
public:
    virtual Role role() const = 0;
    virtual std::string name() const = 0;
    // What a test or a script finds the object by: the control's name.
    virtual std::string id() const = 0;
    virtual unsigned states() const = 0;
    // On the screen; the application has none.
    virtual Box extents() const { return {}; }
    virtual Accessible* container() const = 0;
    // In the order the keyboard visits them, then the rest.
    virtual std::vector<Accessible*> contents() const { return {}; }
    // The picture shown, on the screen; empty before there is one.
    virtual Box picture() const { return {}; }
    // The one action of a button, done as a click would do it, soon after the
    // call returns: the tool that asked must not wait for what it does.
    virtual bool press() { return false; }
    virtual bool grab_focus() { return false; }

protected:
    Accessible() = default;
    Accessible(const Accessible&) = default;
    Accessible& operator=(const Accessible&) = default;
    // A widget tells the bridge it is going while it still can (see forget).
    ~Accessible() = default;
};

// The module's side. The backend calls it as things happen that a tool cannot
// find by asking again: states, names and places it compares on its own after
// every batch of events.
class Bridge {
public:
    // The object is going: nothing may reach it afterwards.
    virtual void forget(Accessible& object) noexcept = 0;
    // The object's picture changed.
    virtual void picture_changed(Accessible& object) noexcept = 0;

protected:
    Bridge() = default;
    Bridge(const Bridge&) = default;
    Bridge& operator=(const Bridge&) = default;
    // Lives as long as the process: objects may go during exit.
    ~Bridge() = default;
};

// The program's event loop, as the bridge needs it to serve the bus between
// events. The module links no toolkit: the program's FLTK is in the program
// itself, so a copy the module brought would be a second FLTK with a loop and
// watch lists of its own, which the program's loop never runs, and whose
// shared library reads files of its own before the module is even started.
class EventLoop {
public:
    // What a descriptor is watched for, as a set of bits.
    enum Condition : unsigned {
        k_readable = 1U << 0,
        k_writable = 1U << 1,
        k_exceptional = 1U << 2,
    };
    using Woken = void (*)(int fd, void* data);
    using Due = void (*)(void* data);

    // One watch for each descriptor: watching one again replaces it.
    virtual void watch(int fd, unsigned conditions, Woken woken, void* data) = 0;
    virtual void unwatch(int fd) noexcept = 0;
    // `due` runs once, after `seconds`, unless cancelled first.
    virtual void after(double seconds, Due due, void* data) = 0;
    virtual void cancel(Due due, void* data) noexcept = 0;
    // `check` runs before each wait for events, for as long as the process.
    virtual void before_each_wait(Due check, void* data) = 0;
    // The toolkit's name and version, as "1.3.8".
    virtual const char* toolkit_name() const noexcept = 0;
    virtual const char* toolkit_version() const noexcept = 0;

protected:
    EventLoop() = default;
    EventLoop(const EventLoop&) = default;
    EventLoop& operator=(const EventLoop&) = default;
    ~EventLoop() = default;
};

// The module's one entry point, found by this name: starts the bridge for the
// application on the program's loop, both lasting as long as the process, and
// returns it, or returns null and sets `error`.
using StartBridge = Bridge* (*)(Accessible& application, EventLoop& loop, std::string& error);
inline constexpr const char* k_start_bridge = "resource_start_accessibility_bridge";

}
