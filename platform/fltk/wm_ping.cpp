#include "wm_ping.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>

namespace fltk {

namespace {

// Sends the ping back to the root window, as the window manager expects; it
// comes after every event that reached the program before it.
int answer_ping(void* event, void*)
{
    const auto& message = *static_cast<const XEvent*>(event);
    if (message.type != ClientMessage || message.xclient.format != 32
        || message.xclient.message_type != XInternAtom(fl_display, "WM_PROTOCOLS", False)
        || static_cast<Atom>(message.xclient.data.l[0]) != XInternAtom(fl_display, "_NET_WM_PING", False))
        return 0;
    const Window root = RootWindow(fl_display, fl_screen);
    XEvent reply = message;
    reply.xclient.window = root;
    XSendEvent(fl_display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    XFlush(fl_display);
    return 1;
}

}

void answer_wm_pings()
{
    Fl::add_system_handler(answer_ping, nullptr);
}

void advertise_wm_ping(Fl_Window& window)
{
    Atom ping = XInternAtom(fl_display, "_NET_WM_PING", False);
    XChangeProperty(fl_display, fl_xid(&window), XInternAtom(fl_display, "WM_PROTOCOLS", False), XA_ATOM, 32,
        PropModeAppend, reinterpret_cast<const unsigned char*>(&ping), 1);
}

}
