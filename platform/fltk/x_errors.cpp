#include "x_errors.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// FLTK keeps a window's back buffer in its X-specific part, which it shows
// only to code that asks for its internals.
#define FL_INTERNALS 1
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace fltk {

namespace {

// What makes two errors the same kind, for reporting each kind once.
struct XErrorKind {
    unsigned char error_code = 0;
    unsigned char request_code = 0;
    unsigned char minor_code = 0;
    bool operator==(const XErrorKind&) const = default;
};

// Enough kinds for any session; past them, further kinds go unreported rather
// than unbounded.
constexpr std::size_t k_kinds_reported = 32;

struct ReportedErrors {
    std::array<XErrorKind, k_kinds_reported> kinds {};
    std::size_t count = 0;
    bool overflow_told = false;
};

ReportedErrors& reported_errors()
{
    static ReportedErrors reported;
    return reported;
}

// True the first time a kind is seen.
bool first_of_its_kind(const XErrorKind& kind)
{
    ReportedErrors& reported = reported_errors();
    for (std::size_t i = 0; i < reported.count; ++i)
        if (reported.kinds[i] == kind)
            return false;
    if (reported.count == reported.kinds.size()) {
        if (!reported.overflow_told) {
            reported.overflow_told = true;
            (void)std::fprintf(stderr, "%s: more kinds of X errors follow; they are not reported\n",
                program_invocation_short_name);
        }
        return false;
    }
    reported.kinds[reported.count++] = kind;
    return true;
}

// Core requests have names in Xlib's error database; an extension's request
// is named by its numbers.
std::string request_name(Display* display, unsigned char request_code)
{
    constexpr unsigned char k_first_extension_request = 128;
    if (request_code >= k_first_extension_request)
        return {};
    std::array<char, 128> name {};
    XGetErrorDatabaseText(display, "XRequest", std::to_string(request_code).c_str(), "", name.data(),
        static_cast<int>(name.size()));
    return name.data();
}

// The request by name where Xlib's error database has one, else by number;
// the error as Xlib names it; the resource it was about.
std::string x_error_report(std::string_view request, const XErrorKind& kind, std::string_view error, XID resource)
{
    std::string line = "the X server refused a request: ";
    line.append(error).append(" from ");
    if (!request.empty())
        line.append(request).append(" (request ").append(std::to_string(kind.request_code)).append(")");
    else
        line.append("request ")
            .append(std::to_string(kind.request_code))
            .append(".")
            .append(std::to_string(kind.minor_code));
    std::array<char, 32> id {};
    (void)std::snprintf(id.data(), id.size(), "0x%llx", static_cast<unsigned long long>(resource));
    return line.append(", about ").append(id.data());
}

// Whether FLTK still shows a window of this id. Its list is walked, not
// searched with fl_find, which reorders it and may be called while FLTK walks it.
bool shown_window(XID id)
{
    for (Fl_Window* shown = Fl::first_window(); shown; shown = Fl::next_window(shown))
        if (fl_xid(shown) == id)
            return true;
    return false;
}

// A window's back buffer that the server could not make (BadAlloc for a
// window far larger than its memory) is one FLTK draws into in vain, and FLTK
// makes another only when the window grows again: forgotten, it is made anew
// at the next drawing, which works once the window fits.
void forget_missing_back_buffer(const XErrorEvent& event)
{
    if (event.error_code != BadDrawable && event.error_code != BadPixmap)
        return;
    for (Fl_Window* shown = Fl::first_window(); shown; shown = Fl::next_window(shown)) {
        Fl_X* x = Fl_X::i(shown);
        if (x && x->other_xid != 0 && x->other_xid == event.resourceid)
            x->other_xid = 0;
    }
}

// Called by Xlib, which must not be re-entered with a request from here.
int report_error(Display* display, XErrorEvent* event)
{
    const XErrorKind kind { event->error_code, event->request_code, event->minor_code };
    // A window FLTK still shows that the server no longer knows: another
    // client destroyed it, and it cannot be shown again.
    const bool own_window_gone
        = (event->error_code == BadWindow || event->error_code == BadDrawable) && shown_window(event->resourceid);
    forget_missing_back_buffer(*event);
    if (!own_window_gone && !first_of_its_kind(kind))
        return 0;
    std::array<char, 128> error {};
    XGetErrorText(display, event->error_code, error.data(), static_cast<int>(error.size()));
    const std::string report
        = x_error_report(request_name(display, event->request_code), kind, error.data(), event->resourceid);
    if (!own_window_gone) {
        (void)std::fprintf(stderr, "%s: %s; the program goes on\n", program_invocation_short_name, report.c_str());
        return 0;
    }
    (void)std::fprintf(stderr, "%s: %s\nThe program's window was destroyed by another program\n",
        program_invocation_short_name, report.c_str());
    std::_Exit(EXIT_FAILURE);
}

// Xlib ends the process if this returns; nothing may be flushed or destroyed
// on the way, as each would write to the connection that is gone.
[[noreturn]] int report_lost_connection(Display* display)
{
    (void)std::fprintf(stderr, "The connection to the X display \"%s\" was lost\n", DisplayString(display));
    std::_Exit(EXIT_FAILURE);
}

}

void handle_x_errors()
{
    XSetErrorHandler(report_error);
    XSetIOErrorHandler(report_lost_connection);
}

}
