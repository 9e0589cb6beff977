#include <cstdlib>
#include <string>

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/exception.h"
#include "platform/window_system.h"
#include "wm_ping.h"

void window_system::initialize()
{
    if (fl_display)
        return;
    // Opening the display ourselves keeps FLTK from setting the locale from the
    // environment, which would make it parse the input method's Compose tables:
    // this program takes no text input, and Xft draws UTF-8 labels all the same.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        throw Exception("Cannot open the X display \"" + std::string(name ? name : "") + "\"");
    }
    fl_open_display(display);
    Fl::scheme("gtk+");
    fltk::answer_wm_pings();
}

void window_system::wait_for_events()
{
    Fl::wait();
}
