/*
 * Watches the display's top-level windows and drives them with synthetic input. The constructor
 * subscribes to the root's child events; handle_next_event keeps one record per created window
 * with a damage handle and a "drawn since last looked" flag, and queues each map with its time.
 * pump blocks on the X socket until a deadline and then drains every queued event. The wait_
 * methods loop over pump and re-read those records, and click clears every drawn flag so that
 * later waits see only drawing that follows it. forget drops a window from both lists once its
 * program has closed.
 */
#include "observer.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

namespace bench {

namespace {

// The windows watched come and go under the observer's feet: a request about
// one already gone is expected, not a failure.
int ignore_error(Display*, XErrorEvent*)
{
    // Returning ignores the error instead of ending the process, which Xlib's default handler
    // would do.
    return 0;
}

// Lets a unique_ptr free the image from XGetImage with XDestroyImage on every return path of
// capture.
struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// How often the window is read when no drawing was heard: covers drawing done
// before its damage record existed.
constexpr auto k_fallback = std::chrono::milliseconds(10);

}

Observer::Observer(const std::string& display_name)
    : m_display(XOpenDisplay(display_name.c_str()))
{
    if (!m_display)
        throw std::runtime_error("cannot open the display " + display_name);
    int error_base = 0;
    int major = 0;
    int minor = 0;
    int event_base = 0;
    // m_damage_event receives the DAMAGE event base, which handle_next_event adds to XDamageNotify
    // to recognise damage events.
    if (!XDamageQueryExtension(m_display, &m_damage_event, &error_base)
        || !XTestQueryExtension(m_display, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(m_display);
        throw std::runtime_error("the X server lacks DAMAGE or XTEST");
    }
    XSetErrorHandler(ignore_error);
    m_root = DefaultRootWindow(m_display);
    // SubstructureNotifyMask on the root delivers CreateNotify, MapNotify and DestroyNotify for
    // every top-level window.
    XSelectInput(m_display, m_root, SubstructureNotifyMask);
    // XSync makes the server apply the selection before the constructor returns, so a program
    // launched afterwards cannot create its window unseen.
    XSync(m_display, False);
}

Observer::~Observer()
{
    XCloseDisplay(m_display);
}

// Linear search; the pointer goes stale once pump adds or forgets a record, so callers look the
// window up again after each pump.
Observer::Watched* Observer::find(WindowId window)
{
    const auto it = std::find_if(m_watched.begin(), m_watched.end(), [window](const Watched& w) { return w.window == window; });
    return it == m_watched.end() ? nullptr : &*it;
}

void Observer::handle_next_event()
{
    XEvent event;
    XNextEvent(m_display, &event);
    const Clock::time_point now = Clock::now();
    // Every top-level window counts, override-redirect ones too: Wine draws
    // its own frames, and its unmanaged windows are those.
    if (event.type == CreateNotify && event.xcreatewindow.parent == m_root) {
        // With XDamageReportNonEmpty the server reports only when damage goes from empty to
        // non-empty, so the subtract below empties it and lets the next drawing be reported again.
        const Damage damage = XDamageCreate(m_display, event.xcreatewindow.window, XDamageReportNonEmpty);
        m_watched.push_back({ event.xcreatewindow.window, damage, false, now });
    } else if (event.type == MapNotify && event.xmap.event == m_root) {
        // A map is queued even for a window with no record, and mapping counts as drawing so the
        // window is read once it shows.
        m_mapped.push_back({ event.xmap.window, now });
        if (Watched* watched = find(event.xmap.window)) {
            watched->drawn = true;
            watched->drawn_at = now;
        }
    } else if (event.type == DestroyNotify && event.xdestroywindow.event == m_root) {
        forget(event.xdestroywindow.window);
    } else if (event.type == m_damage_event + XDamageNotify) {
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        XDamageSubtract(m_display, notify.damage, None, None);
        if (Watched* watched = find(notify.drawable)) {
            watched->drawn = true;
            watched->drawn_at = now;
        }
    }
}

bool Observer::pump(Clock::time_point deadline)
{
    // Returns false when the deadline has passed or nothing arrived before it, and true once
    // queued events were handled.
    if (XPending(m_display) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable { ConnectionNumber(m_display), POLLIN, 0 };
        // Splits the remaining microseconds, e.g. 1,500,000 µs becomes 1 s and 500,000,000 ns.
        const timespec timeout { static_cast<time_t>(left.count() / 1'000'000), static_cast<long>(left.count() % 1'000'000) * 1000 };
        const int ready = ppoll(&readable, 1, &timeout, nullptr);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error("ppoll on the X connection failed");
        // An interrupted ppoll counts as nothing arriving; callers retry until their own deadline
        // passes.
        if (ready <= 0)
            return false;
    }
    // XPending reads what the socket holds; every event it queued is handled.
    while (XPending(m_display) > 0)
        handle_next_event();
    return true;
}

std::optional<Observer::Mapped> Observer::wait_for_map(Clock::time_point deadline)
{
    while (m_mapped.empty())
        if (!pump(deadline) && Clock::now() >= deadline)
            return std::nullopt;
    // Maps are taken oldest first, one per call.
    const Mapped mapped = m_mapped.front();
    m_mapped.erase(m_mapped.begin());
    return mapped;
}

std::optional<Clock::time_point> Observer::wait_for_pixels(WindowId window, Area area,
    const std::function<bool(const Pixels&)>& matches, Clock::time_point deadline)
{
    for (;;) {
        Watched* watched = find(window);
        if (!watched)
            return std::nullopt;
        if (watched->drawn) {
            // The flag is consumed before reading, and the time returned is when the drawing was
            // heard, not when the read matched.
            watched->drawn = false;
            const Clock::time_point drawn_at = watched->drawn_at;
            if (matches(capture(window, area)))
                return drawn_at;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return std::nullopt;
        // After 10 ms with no event the window is marked drawn anyway, so the next pass reads it
        // again.
        if (!pump(std::min(deadline, now + k_fallback))) {
            if (Watched* idle = find(window)) {
                idle->drawn = true;
                idle->drawn_at = Clock::now();
            }
        }
    }
}

bool Observer::wait_until_quiet(WindowId window, Clock::duration quiet, Clock::time_point deadline)
{
    for (;;) {
        Watched* watched = find(window);
        if (!watched)
            return false;
        // Each drawing moves drawn_at forward; with quiet 50 ms and the last drawing at t, the
        // call returns at t+50 ms unless more drawing comes.
        const Clock::time_point until = watched->drawn_at + quiet;
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return true;
        if (now >= deadline)
            return false;
        pump(std::min(until, deadline));
    }
}

bool Observer::wait_for_drawing(WindowId window, Clock::time_point deadline)
{
    // Clears the flag first so only drawing after this call counts.
    if (Watched* watched = find(window))
        watched->drawn = false;
    for (;;) {
        Watched* watched = find(window);
        if (!watched)
            return false;
        if (watched->drawn)
            return true;
        if (!pump(deadline) && Clock::now() >= deadline)
            return false;
    }
}

Pixels Observer::capture(WindowId window, Area area)
{
    const auto [left, top, width, height] = area;
    const std::unique_ptr<XImage, ImageDeleter> image(XGetImage(m_display, window, left, top,
        static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap));
    // A failed read, such as of a window already gone, gives empty Pixels that match no reference.
    if (!image)
        return {};
    Pixels pixels { width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) };
    // When the image already holds 32-bit little-endian 0xRRGGBB words, they are read directly;
    // otherwise each pixel goes through XGetPixel.
    const bool packed = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000
        && image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
        for (int x = 0; x < width; ++x)
            pixels.values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]
                = static_cast<std::uint32_t>(packed ? row[x] : XGetPixel(image.get(), x, y)) & 0xffffffU;
    }
    return pixels;
}

std::optional<std::pair<int, int>> Observer::size(WindowId window)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return std::nullopt;
    return std::pair { attributes.width, attributes.height };
}

void Observer::move_pointer(WindowId window, int x, int y)
{
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    // Converts the window-relative point to root coordinates, which the fake motion event expects.
    XTranslateCoordinates(m_display, window, m_root, x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(m_display, -1, root_x, root_y, CurrentTime);
    // XSync makes sure the pointer has moved before a click that follows.
    XSync(m_display, False);
}

Clock::time_point Observer::click()
{
    // Presses and releases button 1 wherever the pointer is.
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XFlush(m_display);
    // Only drawing after the click can show its effect.
    for (Watched& watched : m_watched)
        watched.drawn = false;
    return Clock::now();
}

void Observer::request_close(WindowId window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // Sends WM_PROTOCOLS with WM_DELETE_WINDOW straight to the window, the message a program gets
    // when a user closes its window.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

void Observer::forget(WindowId window)
{
    std::erase_if(m_watched, [window](const Watched& w) { return w.window == window; });
    std::erase_if(m_mapped, [window](const Mapped& m) { return m.window == window; });
}

}
