#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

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

// A program started with standard input, output or error closed (`2>&-`, as
// some launchers and daemons leave them) gets the next descriptor it opens in
// that place: the X connection as standard error would take every line written
// there into the X stream, and the program would wait for ever for an answer.
// So each one that is closed is opened on /dev/null before anything else runs,
// before the libraries' own initialisation too. It lives here, as this object
// is in every program that opens a display.
void open_closed_standard_streams(int, char**, char**)
{
    for (const int stream : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO }) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor, so `stream` itself: the ones below are open by now.
        const int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != stream) {
            (void)dup2(opened, stream);
            (void)close(opened);
        }
    }
}

// The dynamic linker runs an executable's pre-initialisers before any other
// initialiser, its libraries' included.
[[maybe_unused]] __attribute__((used, section(".preinit_array"))) constexpr auto k_open_closed_standard_streams
    = &open_closed_standard_streams;

// A silence long enough for any server that still answers, however slowly;
// short enough that a user who started the program is told why nothing shows.
constexpr std::chrono::seconds k_display_silence_limit { 5 };

// Guards the start until the first paint of a window: opening the display,
// the first round trips, making the window, handling the events that come
// before it shows and the first paint all wait for the server's answers.
// Waiting for events is another matter: they may rightly not come (a window
// manager that does not map the window at once), so the deadline is paused
// meanwhile.
struct StartGuard {
    std::optional<fltk::DisplayDeadline> deadline;
    bool exposed = false; // the next paint is a window's first
};

StartGuard& start_guard()
{
    static StartGuard guard;
    return guard;
}

void pause_start_deadline(void*);
int resume_start_deadline(void* event, void*);

void end_start_deadline()
{
    start_guard().deadline.reset();
    Fl::remove_check(pause_start_deadline);
    Fl::remove_system_handler(resume_start_deadline);
}

// FLTK runs its checks each time it is about to paint and wait for events,
// in the error dialog's waits as well as the main loop's. The paint is done
// here, first, so that it is guarded and the pause covers the wait alone.
void pause_start_deadline(void*)
{
    StartGuard& guard = start_guard();
    Fl::flush();
    if (guard.exposed)
        end_start_deadline();
    else
        guard.deadline->pause();
}

// Sees each event before FLTK handles it, which may ask the server again.
int resume_start_deadline(void* event, void*)
{
    StartGuard& guard = start_guard();
    if (!guard.deadline)
        return 0;
    guard.exposed = guard.exposed || static_cast<const XEvent*>(event)->type == Expose;
    guard.deadline->resume();
    return 0;
}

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
    start_guard().deadline.emplace("The X display \"" + display_name + "\" did not answer within "
            + std::to_string(k_display_silence_limit.count()) + " s",
        k_display_silence_limit);
    Fl::add_check(pause_start_deadline);
    Fl::add_system_handler(resume_start_deadline, nullptr);
    // Opening the display ourselves keeps FLTK from setting the locale from
    // the environment, which would make it parse the input method's Compose
    // tables: this program takes no text input, and Xft draws UTF-8 labels all
    // the same. FLTK's own opening would also install its error handlers; the
    // backend installs its own at once.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        end_start_deadline();
        throw Exception("Cannot open the X display \"" + display_name + "\"");
    }
    fltk::handle_x_errors();
    prefetch_atoms(display);
    fl_open_display(display);
    Fl::scheme("gtk+");
    fltk::answer_wm_pings();
}

// Nothing but the layer ends the run here: closing the last window is the
// layer's to decide.
bool window_system::wait_for_events()
{
    Fl::wait();
    return true;
}

// Fl::wait returns after every event it handles, so the loop sees the end at once.
void window_system::wake() noexcept {}
