/*
 * Drives an X display as a second client for end-to-end tests. It finds the program's top-level
 * windows, reads their properties and hints, captures their pixels, fakes pointer and key input
 * through XTEST, and sends the client messages a window manager or another client would. Requests
 * that may name a vanished window run inside an ErrorTrap, which compares the process-wide error
 * count across an XSync, so failures become empty results or exceptions instead of ending the
 * process. The waiting helpers poll with pause_briefly until a condition holds or the Deadline
 * passes, draining events so MapNotify counts stay current. answers_ping and repaint_probe
 * together form round_trip, the proof that earlier events were handled and drawn.
 */
#include "x_session.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace e2e {

namespace {

// Xlib's default error handler ends the process. Windows of other clients come
// and go while a test looks at them, so errors are counted instead, and the
// calls that can meet a vanished window check the count.
int g_errors = 0;

// Xlib keeps one handler per process, so this count is shared by every XSession; callers read it
// only through ErrorTrap.
int count_error(Display*, XErrorEvent*)
{
    ++g_errors;
    return 0;
}

// Counts the errors of the requests made during its lifetime.
class ErrorTrap {
public:
    // Snapshots the global count, so only errors raised after construction make failed() true.
    explicit ErrorTrap(Display* display)
        : m_display(display)
        , m_before(g_errors)
    {
    }
    bool failed()
    {
        // XSync waits until the server has processed every request sent so far, so their errors
        // reach count_error before the count is compared. Once an error is counted, later calls
        // keep returning true.
        XSync(m_display, False);
        return g_errors != m_before;
    }

private:
    Display* m_display;
    int m_before;
};

// Frees memory Xlib hands out, such as property data, hint structures and atom names; XPointer
// releases it on every return path, including throws.
struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};
template<typename T>
using XPointer = std::unique_ptr<T, XFreeDeleter>;

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// One colour channel of a TrueColor pixel, as 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask)
{
    // Scales the masked field to 8 bits: wider fields drop low bits, narrower ones are stretched
    // to 0–255. For the 5-bit mask 0xf800 the shift is 11; a field of 31 gives 31*255/31 = 255,
    // and 16 gives 131. A 10-bit field of 1023 gives 1023 >> 2 = 255.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    if (bits >= 8)
        return static_cast<std::uint8_t>(value >> (bits - 8));
    return static_cast<std::uint8_t>(value * 255 / ((1ul << bits) - 1));
}

unsigned long compose(std::uint8_t value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Inverse of channel, exact for fields of 8 bits or more. Narrower fields lose precision: 200
    // into 5 bits becomes 200*31/255 = 24, which channel reads back as 197.
    const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value * ((1ul << bits) - 1) / 255;
    return (scaled << shift) & mask;
}

// Returns the error for the caller to throw, with the window id printed in hex.
std::runtime_error x_failure(const std::string& what, WindowId window)
{
    char hex[32];
    (void)std::snprintf(hex, sizeof hex, "0x%lx", window);
    return std::runtime_error(what + " of window " + hex + " failed (has it gone?)");
}

}

XSession::XSession(const std::string& display_name)
    : m_display_name(display_name)
{
    m_display = XOpenDisplay(display_name.c_str());
    if (!m_display)
        throw std::runtime_error("cannot open X display " + display_name);
    // Replaces Xlib's default handler, which would end the process on the BadWindow errors these
    // tests provoke on purpose.
    XSetErrorHandler(count_error);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    // XTEST is required because click, drag and press_keys fake input through it; checking here
    // fails early and names the cause.
    if (!XTestQueryExtension(m_display, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("the X server " + display_name + " lacks the XTEST extension");
    m_root = DefaultRootWindow(m_display);
    // Creation and mapping of top-level windows wake the waits below at once.
    XSelectInput(m_display, m_root, SubstructureNotifyMask);
    // A 1×1 window that is never mapped. It receives selection answers in clipboard_text and is
    // left out of window lists and MapNotify counts.
    m_own_window = XCreateSimpleWindow(m_display, m_root, 0, 0, 1, 1, 0, 0, 0);
    // Makes sure the window and the root event selection exist on the server before the session is
    // used.
    XSync(m_display, False);
}

XSession::~XSession()
{
    // The session's window is destroyed before the connection closes, which would also free it.
    XDestroyWindow(m_display, m_own_window);
    XCloseDisplay(m_display);
}

Size XSession::screen_size() const
{
    const int screen = DefaultScreen(m_display);
    return { DisplayWidth(m_display, screen), DisplayHeight(m_display, screen) };
}

unsigned long XSession::atom(const char* name)
{
    // only_if_exists is False, so an unknown name is created rather than answered with None.
    return XInternAtom(m_display, name, False);
}

void XSession::drain_events()
{
    // Counts the MapNotify events that the root's SubstructureNotify selection brings, except for
    // the session's own window, and discards every other queued event.
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MapNotify && event.xmap.window != m_own_window)
            ++m_windows_mapped;
    }
}

long XSession::windows_mapped()
{
    // Syncs first so that maps the server performed before this call are queued and counted.
    XSync(m_display, False);
    drain_events();
    return m_windows_mapped;
}

// Waits a fraction of a millisecond, or less when the server sends something.
void XSession::pause_briefly()
{
    // Flushing sends queued requests before sleeping. Events Xlib has already read would not make
    // the socket readable, so they are counted first. The wait lasts 200000 ns (0.2 ms) and ends
    // early when the connection becomes readable.
    XFlush(m_display);
    drain_events();
    pollfd readable { ConnectionNumber(m_display), POLLIN, 0 };
    const timespec interval { 0, 200'000 };
    ppoll(&readable, 1, &interval, nullptr);
}

std::vector<WindowId> XSession::top_level_windows()
{
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<WindowId> windows;
    // Takes the root's children as the top-level windows, in XQueryTree's bottom-to-top stacking
    // order. A failed query gives an empty list, which the waits treat as no match yet.
    if (!XQueryTree(m_display, m_root, &root_return, &parent, &children, &count))
        return windows;
    const XPointer<Window> owned(children);
    for (unsigned i = 0; i < count; ++i)
        if (children[i] != m_own_window && viewable(children[i]))
            windows.push_back(children[i]);
    return windows;
}

std::optional<WindowId> XSession::wait_for_window(const std::function<bool(WindowId)>& matches, const Deadline& deadline)
{
    // Checks before waiting, so a window already shown is returned at once even after the
    // deadline. Otherwise it polls until a window matches, and the lowest match in the stack wins.
    for (;;) {
        for (const WindowId window : top_level_windows())
            if (matches(window))
                return window;
        if (deadline.passed())
            return std::nullopt;
        pause_briefly();
    }
}

bool XSession::viewable(WindowId window)
{
    XWindowAttributes attributes {};
    ErrorTrap trap(m_display);
    const Status status = XGetWindowAttributes(m_display, window, &attributes);
    // A vanished window raises BadWindow, which the trap turns into false, so callers see it as
    // not viewable instead of failing.
    return !trap.failed() && status && attributes.map_state == IsViewable;
}

bool XSession::wait_until_gone(WindowId window, const Deadline& deadline)
{
    // Returns true once the window is unmapped or destroyed, since both make viewable false.
    while (viewable(window)) {
        if (deadline.passed())
            return false;
        pause_briefly();
    }
    return true;
}

std::optional<XSession::Property> XSession::read_property(WindowId window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    ErrorTrap trap(m_display);
    // Offset 0 and a length this large, counted in 32-bit units, ask for the whole property in one
    // reply. delete is False, so reading leaves the property in place.
    const int result = XGetWindowProperty(m_display, window, atom(name), 0, LONG_MAX / 4, False, AnyPropertyType,
        &type, &format, &count, &after, &data);
    // The data is owned before any check, so it is freed on every return.
    const XPointer<unsigned char> owned(data);
    // A type of None means the property does not exist, and a vanished window trips the trap; both
    // give nullopt.
    if (trap.failed() || result != Success || type == None)
        return std::nullopt;
    Property property { type, format, {}, {} };
    // Only formats 8 and 32 are copied; a 16-bit property comes back with both vectors empty.
    if (format == 8)
        property.bytes.assign(reinterpret_cast<const char*>(data), count);
    else if (format == 32) // Xlib hands 32-bit items to the client as longs
        property.cardinals.assign(reinterpret_cast<const unsigned long*>(data),
            reinterpret_cast<const unsigned long*>(data) + count);
    return property;
}

std::optional<std::string> XSession::property_bytes(WindowId window, const char* name)
{
    std::optional<Property> property = read_property(window, name);
    if (!property)
        return std::nullopt;
    // A missing property gives nullopt, but one of the wrong format is a test error and throws.
    if (property->format != 8)
        throw std::runtime_error(std::string("property ") + name + " is not made of bytes");
    return std::move(property->bytes);
}

std::string XSession::title(WindowId window)
{
    // Prefers the UTF-8 _NET_WM_NAME, falls back to WM_NAME, and gives an empty string when
    // neither is set.
    if (auto name = property_bytes(window, "_NET_WM_NAME"))
        return *name;
    return property_bytes(window, "WM_NAME").value_or("");
}

std::pair<std::string, std::string> XSession::wm_class(WindowId window)
{
    XClassHint hint {};
    ErrorTrap trap(m_display);
    const Status status = XGetClassHint(m_display, window, &hint);
    // The strings are owned before the status is checked, so they are freed when the call fails
    // too; a missing string becomes empty.
    const XPointer<char> name(hint.res_name);
    const XPointer<char> class_name(hint.res_class);
    if (trap.failed() || !status)
        throw x_failure("reading WM_CLASS", window);
    return { name ? name.get() : "", class_name ? class_name.get() : "" };
}

std::vector<XSession::Icon> XSession::icons(WindowId window)
{
    const std::optional<Property> property = read_property(window, "_NET_WM_ICON");
    std::vector<Icon> icons;
    if (!property || property->type != XA_CARDINAL || property->format != 32)
        return icons;
    // Width, height, then width × height ARGB pixels, for each image in turn.
    const std::vector<unsigned long>& items = property->cardinals;
    const std::size_t count = items.size();
    std::size_t at = 0;
    // Walks the images one header at a time. For items {2, 1, p, q, 1, 1, r}, the first header
    // needs 2 pixels and 5 items remain, so at moves to 4. The second needs 1 and 1 remains, so at
    // reaches 7, which equals count. A lone trailing item stops the loop with at != count and
    // throws below.
    while (at + 2 <= count) {
        const unsigned long width = items[at];
        const unsigned long height = items[at + 1];
        // A zero side, or more pixels than items remain, means a malformed property and is an
        // error, not an empty result.
        if (width == 0 || height == 0 || width * height > count - at - 2)
            throw std::runtime_error("_NET_WM_ICON holds a truncated or empty image");
        Icon icon { { static_cast<int>(width), static_cast<int>(height) }, {} };
        for (std::size_t i = 0; i < width * height; ++i)
            icon.argb.push_back(static_cast<std::uint32_t>(items[at + 2 + i] & 0xffffffffU));
        icons.push_back(std::move(icon));
        at += 2 + width * height;
    }
    if (at != count)
        throw std::runtime_error("_NET_WM_ICON ends inside an image header");
    return icons;
}

std::optional<XSession::HintsIcon> XSession::hints_icon(WindowId window)
{
    ErrorTrap trap(m_display);
    const XPointer<XWMHints> hints(XGetWMHints(m_display, window));
    // Gives nullopt when the window has no WM_HINTS or no icon pixmap; a pixmap that is named but
    // cannot be read throws.
    if (trap.failed() || !hints || !(hints->flags & IconPixmapHint))
        return std::nullopt;
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(m_display, hints->icon_pixmap, &root, &x, &y, &width, &height, &border, &depth) || trap.failed())
        throw x_failure("reading the icon pixmap's size", window);
    HintsIcon icon { { static_cast<int>(width), static_cast<int>(height) }, static_cast<int>(depth), {},
        std::vector<bool>(std::size_t { width } * height, true) };
    const auto bits = [&](Pixmap pixmap, std::vector<bool>& out) {
        // Plane mask 1 reads only the lowest plane, so each pixel of a 1-bit pixmap or mask reads
        // as 0 or 1. Bits are stored row-major: column 3, row 2 of a 10-wide icon lands at index
        // 23.
        const std::unique_ptr<XImage, ImageDeleter> image(XGetImage(m_display, pixmap, 0, 0, width, height, 1, ZPixmap));
        if (trap.failed() || !image)
            throw x_failure("reading the icon's bitmaps", window);
        out.assign(std::size_t { width } * height, false);
        for (unsigned row = 0; row < height; ++row)
            for (unsigned column = 0; column < width; ++column)
                out[std::size_t { row } * width + column] = XGetPixel(image.get(), static_cast<int>(column), static_cast<int>(row)) != 0;
    };
    // The pixmap's own bits are read only when it is 1 bit deep; for a deeper pixmap only its size
    // and depth are reported.
    if (depth == 1)
        bits(hints->icon_pixmap, icon.set);
    if (hints->flags & IconMaskHint)
        bits(hints->icon_mask, icon.shown);
    return icon;
}

std::vector<Size> XSession::icon_sizes(WindowId window)
{
    std::vector<Size> sizes;
    for (const Icon& icon : icons(window))
        sizes.push_back(icon.size);
    return sizes;
}

std::vector<std::string> XSession::atom_names(WindowId window, const char* property_name)
{
    const std::optional<Property> property = read_property(window, property_name);
    std::vector<std::string> names;
    if (!property || property->type != XA_ATOM || property->format != 32)
        return names;
    // Each item is looked up by name, and a null name means the server rejected the atom, which
    // throws. A missing property, or one not of type ATOM and format 32, gives an empty list.
    for (const unsigned long item : property->cardinals) {
        const XPointer<char> name(XGetAtomName(m_display, item));
        if (!name)
            throw std::runtime_error(std::string(property_name) + " holds an atom the server does not know");
        names.emplace_back(name.get());
    }
    return names;
}

std::vector<std::string> XSession::protocols(WindowId window)
{
    return atom_names(window, "WM_PROTOCOLS");
}

std::vector<std::string> XSession::wm_state(WindowId window)
{
    return atom_names(window, "_NET_WM_STATE");
}

std::vector<std::string> XSession::window_type(WindowId window)
{
    return atom_names(window, "_NET_WM_WINDOW_TYPE");
}

std::optional<XSession::NormalHints> XSession::normal_hints(WindowId window)
{
    XSizeHints hints {};
    long supplied = 0;
    ErrorTrap trap(m_display);
    const Status status = XGetWMNormalHints(m_display, window, &hints, &supplied);
    if (trap.failed() || !status)
        return std::nullopt;
    // flags is passed through so callers can tell which of the sizes the program set.
    return NormalHints { hints.flags, { hints.min_width, hints.min_height }, { hints.max_width, hints.max_height } };
}

std::vector<unsigned long> XSession::motif_hints(WindowId window)
{
    const std::optional<Property> property = read_property(window, "_MOTIF_WM_HINTS");
    // Returns the raw longs, or an empty list when the property is absent or not 32-bit.
    if (!property || property->format != 32)
        return {};
    return property->cardinals;
}

void XSession::set_x_resources(const std::string& resources)
{
    set_root_text("RESOURCE_MANAGER", resources);
}

void XSession::set_root_text(const std::string& property, const std::string& text)
{
    XChangeProperty(m_display, m_root, atom(property.c_str()), XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // The sync leaves the property on the server before returning, so a program started afterwards
    // reads it.
    XSync(m_display, False);
}

WindowId XSession::gone_window()
{
    // Creates a window, destroys it and syncs, so the returned id names no window on the server
    // and requests using it fail with BadWindow.
    const Window window = XCreateSimpleWindow(m_display, m_root, 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
    return window;
}

void XSession::destroy_window(WindowId window)
{
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
}

void XSession::set_root_window(const std::string& property, WindowId value)
{
    const auto item = static_cast<unsigned long>(value);
    XChangeProperty(m_display, m_root, atom(property.c_str()), XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&item), 1);
    XSync(m_display, False);
}

void XSession::send_message(WindowId window, const std::string& type, std::initializer_list<long> data)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(type.c_str());
    event.xclient.format = 32;
    // A 32-bit client message holds at most five longs: extra items are dropped and missing ones
    // stay zero.
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 5), event.xclient.data.l);
    // With an empty event mask, the server delivers the event to the client that created the
    // window, and to nobody if that client is gone.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

void XSession::kill_client(WindowId window)
{
    // Closes the connection of the client that created the window.
    XKillClient(m_display, window);
    XSync(m_display, False);
}

void XSession::ask_for_selection(WindowId window, WindowId requestor)
{
    // Sends the owner a CLIPBOARD request for UTF8_STRING as if requestor had asked. The owner's
    // answer is addressed to requestor, so a gone requestor makes that answer fail.
    XEvent event {};
    event.xselectionrequest.type = SelectionRequest;
    event.xselectionrequest.owner = window;
    event.xselectionrequest.requestor = requestor;
    event.xselectionrequest.selection = atom("CLIPBOARD");
    event.xselectionrequest.target = atom("UTF8_STRING");
    event.xselectionrequest.property = atom("E2E_SELECTION");
    event.xselectionrequest.time = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

void XSession::set_wm_state(WindowId window, std::span<const std::string_view> states)
{
    const Atom property = atom("_NET_WM_STATE");
    ErrorTrap trap(m_display);
    // An empty list deletes the property instead of writing a zero-length one; a vanished window
    // throws.
    if (states.empty()) {
        XDeleteProperty(m_display, window, property);
    } else {
        std::vector<Atom> atoms;
        for (const std::string_view state : states)
            atoms.push_back(atom(std::string(state).c_str()));
        XChangeProperty(m_display, window, property, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    }
    if (trap.failed())
        throw x_failure("setting _NET_WM_STATE", window);
}

std::optional<WindowId> XSession::transient_for(WindowId window)
{
    Window owner = 0;
    ErrorTrap trap(m_display);
    const Status status = XGetTransientForHint(m_display, window, &owner);
    if (trap.failed() || !status)
        return std::nullopt;
    return owner;
}

std::optional<long> XSession::process_id(WindowId window)
{
    const std::optional<Property> property = read_property(window, "_NET_WM_PID");
    // Accepts only a single 32-bit CARDINAL; any other shape is treated as absent.
    if (!property || property->type != XA_CARDINAL || property->format != 32 || property->cardinals.size() != 1)
        return std::nullopt;
    return static_cast<long>(property->cardinals.front());
}

Point XSession::to_root(WindowId window, Point position)
{
    int x = 0;
    int y = 0;
    Window child = 0;
    ErrorTrap trap(m_display);
    // Translating (0, 0) gives the window's origin on the root, which geometry relies on.
    XTranslateCoordinates(m_display, window, m_root, position.x, position.y, &x, &y, &child);
    if (trap.failed())
        throw x_failure("translating coordinates", window);
    return { x, y };
}

Rect XSession::geometry(WindowId window)
{
    XWindowAttributes attributes {};
    ErrorTrap trap(m_display);
    // Width and height come from the attributes and exclude the border; the origin comes from
    // to_root. The Rect is therefore in root coordinates, the form move_resize and
    // wait_for_geometry take.
    const Status status = XGetWindowAttributes(m_display, window, &attributes);
    if (trap.failed() || !status)
        throw x_failure("reading the geometry", window);
    const Point origin = to_root(window, {});
    return { origin.x, origin.y, attributes.width, attributes.height };
}

void XSession::move_resize(WindowId window, Rect root_geometry)
{
    // The server or a window manager may change or delay the request, so callers confirm the
    // outcome with wait_for_geometry.
    XMoveResizeWindow(m_display, window, root_geometry.x, root_geometry.y, static_cast<unsigned>(root_geometry.width),
        static_cast<unsigned>(root_geometry.height));
    XSync(m_display, False);
}

bool XSession::wait_for_geometry(WindowId window, Rect root_geometry, const Deadline& deadline)
{
    // Compares the whole Rect; geometry throws if the window vanishes during the wait.
    while (geometry(window) != root_geometry) {
        if (deadline.passed())
            return false;
        pause_briefly();
    }
    return true;
}

Image XSession::capture(WindowId window, Rect area)
{
    ErrorTrap trap(m_display);
    const std::unique_ptr<XImage, ImageDeleter> image(XGetImage(m_display, window, area.x, area.y,
        static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
    // An area outside the window, or a vanished window, trips the trap and throws.
    if (trap.failed() || !image)
        throw x_failure("reading pixels", window);
    Image pixels(area.width, area.height);
    // 32-bit LSBFirst images are read as whole words from each row; other layouts go through
    // XGetPixel.
    const bool packed = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < area.height; ++y) {
        // Rows start bytes_per_line apart, which can exceed width × 4 because of padding.
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = packed ? row[x] : XGetPixel(image.get(), x, y);
            pixels.at(x, y) = { channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                channel(pixel, image->blue_mask) };
        }
    }
    return pixels;
}

XSession::Capture XSession::wait_for_pixels(WindowId window, Rect area,
    const std::function<bool(const Image&)>& matches, const Deadline& deadline)
{
    // Captures at least once, even when the deadline has already passed. On timeout it returns the
    // last capture so the caller can show what was on screen.
    for (;;) {
        Capture capture { false, this->capture(window, area) };
        capture.matched = matches(capture.image);
        if (capture.matched || deadline.passed())
            return capture;
        pause_briefly();
    }
}

XSession::Capture XSession::wait_for_pixels(WindowId window, Rect area, const Image& expected, const Deadline& deadline)
{
    return wait_for_pixels(
        window, area, [&](const Image& image) { return image == expected; }, deadline);
}

// The server queues XTest input and may hand it to clients after requests
// this session sends later, such as a round trip's Expose. So each fake event
// waits until the server's own pointer or keyboard state shows it was handled.
void XSession::wait_for_input(const std::function<bool()>& handled, const std::string& what)
{
    // Uses its own 30-second limit, independent of any deadline the caller holds.
    const Deadline deadline(30s);
    while (!handled()) {
        if (deadline.passed())
            throw std::runtime_error("the server never handled the fake " + what);
        pause_briefly();
    }
}

XSession::PointerState XSession::pointer_state()
{
    Window root = 0;
    Window child = 0;
    PointerState state;
    int window_x = 0;
    int window_y = 0;
    // Queries the root, so the position is in root coordinates, like move_pointer's target.
    XQueryPointer(m_display, m_root, &root, &child, &state.at.x, &state.at.y, &window_x, &window_y, &state.mask);
    return state;
}

bool XSession::key_down(unsigned code)
{
    char keys[32] {};
    XQueryKeymap(m_display, keys);
    // The keymap holds one bit per keycode, 8 per byte: keycode 38 is bit 38 % 8 = 6 of byte 38 /
    // 8 = 4.
    return (static_cast<unsigned char>(keys[code / 8]) >> (code % 8) & 1U) != 0;
}

void XSession::move_pointer(WindowId window, Point position)
{
    const Point at = to_root(window, position);
    // Screen -1 fakes the motion on the current screen at root coordinates; the wait then requires
    // the server's pointer to be exactly there.
    XTestFakeMotionEvent(m_display, -1, at.x, at.y, CurrentTime);
    wait_for_input([&] { return pointer_state().at == at; }, "pointer motion");
}

unsigned XSession::pointer_button_mask(unsigned button)
{
    if (button < 1 || button > 5)
        throw std::invalid_argument("the core protocol has pointer buttons 1 to 5 only");
    // Button masks are consecutive bits, so button 3 gives Button1Mask << 2, which is Button3Mask.
    return Button1Mask << (button - 1);
}

void XSession::press_pointer_button(unsigned button, bool down)
{
    const unsigned mask = pointer_button_mask(button);
    XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
    wait_for_input([&] { return ((pointer_state().mask & mask) != 0) == down; },
        down ? "button press" : "button release");
}

void XSession::click(WindowId window, Point position, unsigned button)
{
    // Called only to check the button, so a bad one throws before the pointer moves.
    pointer_button_mask(button);
    move_pointer(window, position);
    press_pointer_button(button, true);
    press_pointer_button(button, false);
}

void XSession::drag(WindowId window, Point from, Point to, unsigned button)
{
    pointer_button_mask(button);
    move_pointer(window, from);
    press_pointer_button(button, true);
    // Moves while the button is held, so the program sees press, motion and release in that order.
    move_pointer(window, to);
    press_pointer_button(button, false);
}

void XSession::press_keys(std::initializer_list<std::string_view> keysyms)
{
    press_keys(std::span<const std::string_view>(keysyms.begin(), keysyms.size()));
}

void XSession::press_keys(std::span<const std::string_view> keysyms)
{
    std::vector<std::pair<std::string_view, unsigned>> keys;
    // Resolves every name before faking any event, so a bad name throws without leaving a key held
    // down.
    for (const std::string_view name : keysyms) {
        const KeySym keysym = XStringToKeysym(std::string(name).c_str());
        if (keysym == NoSymbol)
            throw std::invalid_argument("no keysym is called " + std::string(name));
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        if (code == 0)
            throw std::invalid_argument("the keyboard map has no key for " + std::string(name));
        keys.emplace_back(name, code);
    }
    // Presses in order and releases in reverse: Control_L then c gives press Control_L, press c,
    // release c, release Control_L.
    for (const auto& key : keys) {
        XTestFakeKeyEvent(m_display, key.second, True, CurrentTime);
        wait_for_input([&] { return key_down(key.second); }, "press of " + std::string(key.first));
    }
    std::for_each(keys.rbegin(), keys.rend(), [&](const auto& key) {
        XTestFakeKeyEvent(m_display, key.second, False, CurrentTime);
        wait_for_input([&] { return !key_down(key.second); }, "release of " + std::string(key.first));
    });
}

void XSession::request_close(WindowId window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    // Asks to close through WM_DELETE_WINDOW, as a window manager would; the program decides what
    // to do with the request.
    event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

bool XSession::answers_ping(WindowId window, const Deadline& deadline)
{
    const Atom protocols = atom("WM_PROTOCOLS");
    const Atom ping = atom("_NET_WM_PING");
    // Each ping gets a new stamp, so a late reply to an earlier ping is not taken for this one.
    const long stamp = ++m_pings_sent;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
    for (;;) {
        XEvent reply {};
        // The reply is sent to the root, where the session's SubstructureNotify selection receives
        // it. Other ClientMessages found on the root here are consumed and dropped.
        while (XCheckTypedWindowEvent(m_display, m_root, ClientMessage, &reply)) {
            const auto& data = reply.xclient.data.l;
            if (reply.xclient.message_type == protocols && static_cast<Atom>(data[0]) == ping && data[1] == stamp
                && static_cast<WindowId>(data[2]) == window)
                return true;
        }
        if (deadline.passed())
            return false;
        pollfd readable { ConnectionNumber(m_display), POLLIN, 0 };
        // Waits at most 10 ms per turn; XEventsQueued then reads whatever arrived into Xlib's
        // queue for the check above.
        poll(&readable, 1, std::min(deadline.remaining_ms(), 10));
        XEventsQueued(m_display, QueuedAfterReading);
    }
}

// The answered ping proves the events were handled, but their drawing may
// still be to come, and a double-buffered window replaces all of its pixels
// at each redraw. Any redraw that paints over the mark drawn after the answer
// began after the events were handled, so it shows what they caused.
bool XSession::round_trip(WindowId window, Point probe, const Deadline& deadline)
{
    return answers_ping(window, deadline) && repaint_probe(window, probe, deadline);
}

void XSession::paint(WindowId window, Rect area, Rgb colour)
{
    XWindowAttributes attributes {};
    ErrorTrap trap(m_display);
    if (!XGetWindowAttributes(m_display, window, &attributes) || trap.failed())
        throw x_failure("reading the visual", window);
    const Visual* visual = attributes.visual;
    // Fills the area with a fresh GC in the colour encoded for the window's visual; the trap
    // catches a vanished window or a failed request.
    const GC gc = XCreateGC(m_display, window, 0, nullptr);
    XSetForeground(m_display, gc,
        compose(colour.r, visual->red_mask) | compose(colour.g, visual->green_mask)
            | compose(colour.b, visual->blue_mask));
    XFillRectangle(m_display, window, gc, area.x, area.y, static_cast<unsigned>(area.width),
        static_cast<unsigned>(area.height));
    XFreeGC(m_display, gc);
    if (trap.failed())
        throw x_failure("painting", window);
}

bool XSession::repaint_probe(WindowId window, Point probe, const Deadline& deadline)
{
    const Rect spot { probe.x, probe.y, 1, 1 };
    const Rgb before = capture(window, spot).at(0, 0);
    // XOR with a nonzero constant changes every channel, so the mark always differs from the pixel
    // that was there.
    const Rgb mark { static_cast<std::uint8_t>(before.r ^ 0x80), static_cast<std::uint8_t>(before.g ^ 0x55),
        static_cast<std::uint8_t>(before.b ^ 0xaa) };
    // Damage the client had when it answered (a resize's Expose, say) may be
    // repainted between the painting of the mark and the look at it. That
    // repaint comes after the answer too, so a new mark is made; a mark that
    // never shows is hidden.
    constexpr int k_marks = 5;
    int marks = 0;
    for (;;) {
        paint(window, spot, mark);
        if (capture(window, spot).at(0, 0) == mark)
            break;
        if (++marks == k_marks)
            throw std::runtime_error("round trip: the probe is hidden (is another window above it?)");
    }

    // The client paints over the mark at its next redraw: for this Expose, or
    // for damage it already had.
    XEvent expose {};
    expose.xexpose.type = Expose;
    expose.xexpose.window = window;
    expose.xexpose.x = probe.x;
    expose.xexpose.y = probe.y;
    expose.xexpose.width = 1;
    expose.xexpose.height = 1;
    expose.xexpose.count = 0;
    // The synthetic Expose reaches the program only if it selected ExposureMask on the window.
    XSendEvent(m_display, window, False, ExposureMask, &expose);
    // Any colour other than the mark counts, since the redraw need not restore the old pixel.
    return wait_for_pixels(
        window, spot, [&](const Image& image) { return image.at(0, 0) != mark; }, deadline)
        .matched;
}

std::optional<std::string> XSession::clipboard_text(const Deadline& deadline)
{
    const Atom clipboard = atom("CLIPBOARD");
    const Atom target = atom("UTF8_STRING");
    const Atom property = atom("E2E_CLIPBOARD");
    for (;;) {
        // While no client owns CLIPBOARD the loop only waits. A conversion the owner refuses, with
        // property None, is retried until the deadline.
        if (XGetSelectionOwner(m_display, clipboard) != None) {
            // The answer is a SelectionNotify to the session's own window, which is delivered
            // whatever the window's event mask.
            XConvertSelection(m_display, clipboard, target, property, m_own_window, CurrentTime);
            XFlush(m_display);
            XEvent event {};
            while (!XCheckTypedWindowEvent(m_display, m_own_window, SelectionNotify, &event)) {
                if (deadline.passed())
                    return std::nullopt;
                pollfd readable { ConnectionNumber(m_display), POLLIN, 0 };
                poll(&readable, 1, deadline.remaining_ms());
                XEventsQueued(m_display, QueuedAfterReading);
            }
            if (event.xselection.property != None) {
                auto text = property_bytes(m_own_window, "E2E_CLIPBOARD");
                // Deleted after reading, so a later call cannot read this answer a second time.
                XDeleteProperty(m_display, m_own_window, property);
                if (text)
                    return text;
            }
        }
        if (deadline.passed())
            return std::nullopt;
        pause_briefly();
    }
}

}
