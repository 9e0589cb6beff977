/*
 * Acts as a window manager on its own X connection: selecting SubstructureRedirect on the root
 * sends clients' map and configure requests here. `take_requests` drains the queued events,
 * holding each map request's window in m_held and granting each configure request at once.
 * `wait_for_request` polls until one is held or the deadline passes, and `release` maps the held
 * windows and gives up the redirect.
 */
#include "held_maps.h"

#include <algorithm>
#include <stdexcept>

#include <poll.h>

#include <X11/Xlib.h>

#include "grant_configure.h"

namespace e2e {

HeldMaps::HeldMaps(const std::string& display_name)
    : m_display(XOpenDisplay(display_name.c_str()))
{
    if (!m_display)
        throw std::runtime_error("cannot open the X display " + display_name);
    // Only one client at a time may select SubstructureRedirect on the root window.
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureRedirectMask);
    // The sync puts the redirect in place before the constructor returns, so later map requests
    // are held.
    XSync(m_display, False);
}

HeldMaps::~HeldMaps()
{
    XCloseDisplay(m_display);
}

void HeldMaps::take_requests()
{
    // XPending flushes and reads what the server has sent; every queued event is handled, and
    // events of other types are dropped.
    while (XPending(m_display) > 0) {
        XEvent event {};
        XNextEvent(m_display, &event);
        if (event.type == MapRequest)
            m_held.push_back(event.xmaprequest.window);
        else if (event.type == ConfigureRequest)
            grant_configure_request(m_display, event.xconfigurerequest);
    }
    XFlush(m_display);
}

bool HeldMaps::wait_for_request(const Deadline& deadline)
{
    for (;;) {
        take_requests();
        if (!m_held.empty())
            return true;
        if (deadline.passed())
            return false;
        pollfd readable { ConnectionNumber(m_display), POLLIN, 0 };
        // At most 100 ms per wait, so the deadline is checked again even when no event comes;
        // poll's result is ignored because the next take_requests reads whatever arrived.
        poll(&readable, 1, std::min(deadline.remaining_ms(), 100));
    }
}

void HeldMaps::release()
{
    take_requests();
    // The redirecting client's own map requests are not redirected, so these go straight to the
    // server.
    for (const unsigned long window : m_held)
        XMapWindow(m_display, window);
    m_held.clear();
    // Gone as a window manager: the server grants what clients ask from now on.
    XSelectInput(m_display, DefaultRootWindow(m_display), NoEventMask);
    XSync(m_display, False);
}

}
