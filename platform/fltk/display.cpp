#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include <FL/Fl.H>
#include <FL/x.H>

#include "display_deadline.h"
#include "platform/exception.h"
#include "platform/window_system.h"
#include "startup_notification.h"
#include "warm_up.h"
#include "wm_ping.h"
#include "x_errors.h"

namespace {

// Long enough for a display over a slow network, short enough that a user
// who started the program is told why nothing shows.
constexpr std::chrono::seconds k_display_answer_limit { 5 };

// The atoms FLTK and this backend look up while the display opens and the
// window is made, one round trip each. Asked for together they cost one, and
// Xlib answers the later single look-ups from its cache.
constexpr std::array k_atoms {
    "WM_DELETE_WINDOW",
    "WM_PROTOCOLS",
    "_MOTIF_WM_HINTS",
    "TARGETS",
    "CLIPBOARD",
    "TIMESTAMP",
    "PRIMARY_TIMESTAMP",
    "CLIPBOARD_TIMESTAMP",
    "XdndAware",
    "XdndSelection",
    "XdndEnter",
    "XdndTypeList",
    "XdndPosition",
    "XdndLeave",
    "XdndDrop",
    "XdndStatus",
    "XdndActionCopy",
    "XdndFinished",
    "text/uri-list",
    "text/plain;charset=UTF-8",
    "text/plain;charset=utf-8",
    "text/plain",
    "TEXT",
    "COMPOUND_TEXT",
    "UTF8_STRING",
    "image/bmp",
    "image/png",
    "INCR",
    "_NET_WM_PID",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_FULLSCREEN_MONITORS",
    "_NET_WORKAREA",
    "_NET_WM_ICON",
    "_NET_ACTIVE_WINDOW",
    "WM_LOCALE_NAME",
    "_NET_WM_PING",
};

void prefetch_atoms(Display* display)
{
    std::array<char*, k_atoms.size()> names {};
    for (std::size_t i = 0; i < k_atoms.size(); ++i)
        names[i] = const_cast<char*>(k_atoms[i]); // NOLINT(cppcoreguidelines-pro-type-const-cast): Xlib's signature, it only reads them
    std::array<Atom, k_atoms.size()> atoms {};
    XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
}

}

void window_system::initialize()
{
    if (fl_display)
        return;
    // A write to a pipe or socket whose reader is gone (standard error, the
    // display, a bus) then fails with EPIPE, which each writer handles, instead
    // of ending the program before it can say why.
    (void)std::signal(SIGPIPE, SIG_IGN);
    // Before the warm-up thread starts: it reads the environment that this changes.
    fltk::begin_startup_notification();
    fltk::start_warm_up();
    const char* name = std::getenv("DISPLAY");
    const std::string display_name = name ? name : "";
    if (display_name.empty())
        throw Exception("No X display is set: DISPLAY is empty. Start the program from a desktop session, "
                        "or set DISPLAY to the display to use, such as DISPLAY=:0");
    {
        // Up to the first answer to a request: a server that accepts the
        // connection may still never answer it, or answer nothing after.
        const fltk::DisplayDeadline deadline(
            "The X display \"" + display_name + "\" did not answer within "
                + std::to_string(k_display_answer_limit.count()) + " s",
            k_display_answer_limit);
        // Opening the display ourselves keeps FLTK from setting the locale from
        // the environment, which would make it parse the input method's Compose
        // tables: this program takes no text input, and Xft draws UTF-8 labels
        // all the same. FLTK's own opening would also install its error
        // handlers; the backend installs its own at once.
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            throw Exception("Cannot open the X display \"" + display_name + "\"");
        fltk::handle_x_errors();
        prefetch_atoms(display);
        fl_open_display(display);
    }
    Fl::scheme("gtk+");
    fltk::answer_wm_pings();
}

void window_system::wait_for_events()
{
    Fl::wait();
}

// Fl::wait returns after every event it handles, so the loop sees the end at once.
void window_system::wake() noexcept {}
