#include "startup_notification.h"

#include <cstdlib>
#include <cstring>

#include <FL/Fl.H>
#include <FL/x.H>

namespace fltk {

namespace {

constexpr const char* k_variable = "DESKTOP_STARTUP_ID";

struct StartupState {
    std::optional<std::string> id;       // until "remove" is sent for it
    const Fl_Window* creating = nullptr; // the window whose show() is running
    bool id_set = false;                 // on that window's X window
    int (*previous_after)(Display*) = nullptr;
};

StartupState& startup_state()
{
    static StartupState state;
    return state;
}

// Xlib calls this after each request it makes. FLTK makes the X window and maps
// it inside one call, with no hook between; the first request after the window
// exists is still before the map, so the ID set here is there when it maps.
int set_id_once_created(Display* display)
{
    StartupState& state = startup_state();
    const int result = state.previous_after ? state.previous_after(display) : 0;
    if (state.creating && !state.id_set && state.id) {
        if (const Window window = fl_xid(state.creating)) {
            // Set first: the request below calls this again.
            state.id_set = true;
            XChangeProperty(display, window, XInternAtom(display, "_NET_STARTUP_ID", False),
                XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(state.id->data()), static_cast<int>(state.id->size()));
        }
    }
    return result;
}

// The message in its pieces: the first as _NET_STARTUP_INFO_BEGIN, the rest as
// _NET_STARTUP_INFO, all from one window, to the root window for whoever
// listens there.
void send_startup_message(Window from, std::string_view message)
{
    const Atom begin = XInternAtom(fl_display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(fl_display, "_NET_STARTUP_INFO", False);
    const Window root = RootWindow(fl_display, fl_screen);
    const std::string bytes = startup_message_pieces(message);
    for (std::size_t offset = 0; offset < bytes.size(); offset += k_startup_message_piece) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = fl_display;
        event.xclient.window = from;
        event.xclient.message_type = offset == 0 ? begin : more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, bytes.data() + offset, k_startup_message_piece);
        XSendEvent(fl_display, root, False, PropertyChangeMask, &event);
    }
    XFlush(fl_display);
}

}

std::optional<std::string> take_startup_id()
{
    std::optional<std::string> id;
    if (const char* value = std::getenv(k_variable); value && *value)
        id = value;
    unsetenv(k_variable);
    return id;
}

std::string startup_remove_message(std::string_view id)
{
    std::string message = "remove: ID=";
    if (id.find_first_of(" \"\\") == std::string_view::npos)
        return message.append(id);
    message += '"';
    for (const char c : id) {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    message += '"';
    return message;
}

std::string startup_message_pieces(std::string_view message)
{
    std::string bytes(message);
    bytes.resize((message.size() / k_startup_message_piece + 1) * k_startup_message_piece, '\0');
    return bytes;
}

void begin_startup_notification()
{
    startup_state().id = take_startup_id();
}

StartupIdOnCreation::StartupIdOnCreation(const Fl_Window& window)
{
    StartupState& state = startup_state();
    if (!state.id || state.id_set || state.creating || fl_xid(&window))
        return;
    state.creating = &window;
    state.previous_after = XSetAfterFunction(fl_display, set_id_once_created);
    m_watching = true;
}

StartupIdOnCreation::~StartupIdOnCreation()
{
    if (!m_watching)
        return;
    StartupState& state = startup_state();
    XSetAfterFunction(fl_display, state.previous_after);
    state.previous_after = nullptr;
    state.creating = nullptr;
}

void complete_startup_notification(const Fl_Window& window)
{
    StartupState& state = startup_state();
    const Window from = fl_xid(&window);
    if (!state.id || !from)
        return;
    const std::string message = startup_remove_message(*state.id);
    state.id.reset();
    send_startup_message(from, message);
}

}
