#include "window_frame.h"

#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

namespace fltk {

namespace {

// From the Motif window manager's hints, as every X window manager reads them.
constexpr long k_hint_functions = 1;
constexpr long k_hint_decorations = 2;
constexpr long k_function_resize = 2;
constexpr long k_function_move = 4;
constexpr long k_function_minimize = 8;
constexpr long k_function_maximize = 16;
constexpr long k_function_close = 32;
constexpr long k_decoration_border = 2;
constexpr long k_decoration_resize_handles = 4;
constexpr long k_decoration_title = 8;
constexpr long k_decoration_menu = 16;
constexpr long k_decoration_minimize = 32;
constexpr long k_decoration_maximize = 64;

struct CreationState {
    const Fl_Window* creating = nullptr; // the window whose show() is running
    bool done = false;                   // its properties are set
    std::vector<const char*> types;      // _NET_WM_WINDOW_TYPE, empty for a normal window
    std::vector<const char*> states;     // _NET_WM_STATE
    int (*previous_after)(Display*) = nullptr;
};

CreationState& creation_state()
{
    static CreationState state;
    return state;
}

void set_atoms(Display* display, Window window, const char* property, const std::vector<const char*>& names)
{
    std::vector<Atom> atoms;
    atoms.reserve(names.size());
    for (const char* name : names)
        atoms.push_back(XInternAtom(display, name, False));
    XChangeProperty(display, window, XInternAtom(display, property, False), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// Xlib calls this after each request it makes. FLTK makes the X window and
// maps it inside one call: the first request after the window exists comes
// before the map, and what is set here is there when the window manager
// manages the window.
int set_once_created(Display* display)
{
    CreationState& state = creation_state();
    const int result = state.previous_after ? state.previous_after(display) : 0;
    if (state.creating && !state.done) {
        if (const Window window = fl_xid(state.creating)) {
            // Set first: the requests below call this again.
            state.done = true;
            if (!state.types.empty())
                set_atoms(display, window, "_NET_WM_WINDOW_TYPE", state.types);
            if (!state.states.empty())
                set_atoms(display, window, "_NET_WM_STATE", state.states);
        }
    }
    return result;
}

}

MotifHints motif_hints(const TFormFrame& frame) noexcept
{
    long functions = k_function_move | k_function_close;
    long decorations = 0;
    if (frame.sizeable)
        functions |= k_function_resize;
    if (frame.minimize_box)
        functions |= k_function_minimize;
    if (frame.maximize_box)
        functions |= k_function_maximize;
    if (frame.caption) {
        decorations |= k_decoration_border | k_decoration_title;
        if (frame.sizeable)
            decorations |= k_decoration_resize_handles;
        if (frame.system_menu)
            decorations |= k_decoration_menu;
        if (frame.minimize_box)
            decorations |= k_decoration_minimize;
        if (frame.maximize_box)
            decorations |= k_decoration_maximize;
    }
    return { k_hint_functions | k_hint_decorations, functions, decorations, 0, 0 };
}

FramePropertiesOnCreation::FramePropertiesOnCreation(const Fl_Window& window, const TFormFrame& frame, bool maximised)
{
    CreationState& state = creation_state();
    if (state.creating || fl_xid(&window))
        return;
    state.types.clear();
    state.states.clear();
    if (frame.tool_window)
        state.types.push_back("_NET_WM_WINDOW_TYPE_UTILITY");
    else if (frame.dialog)
        state.types.push_back("_NET_WM_WINDOW_TYPE_DIALOG");
    if (maximised) {
        state.states.push_back("_NET_WM_STATE_MAXIMIZED_VERT");
        state.states.push_back("_NET_WM_STATE_MAXIMIZED_HORZ");
    }
    // A tool window stays off the taskbar, as on Windows.
    if (frame.tool_window)
        state.states.push_back("_NET_WM_STATE_SKIP_TASKBAR");
    if (state.types.empty() && state.states.empty())
        return;
    state.creating = &window;
    state.done = false;
    state.previous_after = XSetAfterFunction(fl_display, set_once_created);
    m_watching = true;
}

FramePropertiesOnCreation::~FramePropertiesOnCreation()
{
    if (!m_watching)
        return;
    CreationState& state = creation_state();
    XSetAfterFunction(fl_display, state.previous_after);
    state.previous_after = nullptr;
    state.creating = nullptr;
}

void set_frame_hints(const Fl_Window& window, const TFormFrame& frame)
{
    const Window xid = fl_xid(&window);
    if (!xid || frame == TFormFrame {})
        return;
    const MotifHints hints = motif_hints(frame);
    const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints.data()),
        static_cast<int>(hints.size()));
}

}
