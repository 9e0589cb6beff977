#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "deadline.h"
#include "image.h"

// Xlib's types, declared here so that tests see none of its macros.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): Xlib's own name for Display

namespace e2e {

using WindowId = unsigned long;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, Size size)
{
    return out << size.width << " x " << size.height;
}

// A client connection to an X server that looks at and drives other clients'
// windows the way a user and a window manager would: it finds windows, reads
// their pixels and properties, moves the pointer, clicks and types through
// XTest, resizes windows and asks them to close. Positions of pointer and
// pixels are in the window's client coordinates unless said otherwise.
class XSession {
public:
    explicit XSession(const std::string& display_name);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    Size screen_size() const;
    const std::string& display_name() const { return m_display_name; }

    // How many top-level windows other clients have shown since this session
    // began (toolkits make hidden ones of their own, which do not count).
    long windows_mapped();

    // Mapped children of the root window, bottom to top.
    std::vector<WindowId> top_level_windows();

    // Waits until a mapped top-level window satisfies `matches`.
    std::optional<WindowId> wait_for_window(const std::function<bool(WindowId)>& matches, const Deadline& deadline);

    // Waits until the window is unmapped or destroyed.
    bool wait_until_gone(WindowId window, const Deadline& deadline);

    bool viewable(WindowId window);
    // _NET_WM_NAME if the window has one, else WM_NAME.
    std::string title(WindowId window);
    // WM_CLASS: instance and class name.
    std::pair<std::string, std::string> wm_class(WindowId window);
    struct Icon {
        Size size;
        std::vector<std::uint32_t> argb; // row by row, 0xAARRGGBB
    };
    // The images in _NET_WM_ICON, in the order stored.
    std::vector<Icon> icons(WindowId window);
    std::vector<Size> icon_sizes(WindowId window);
    // The icon in WM_HINTS, for window managers that read nothing newer, read
    // back from the server: which pixels its pixmap sets, and which of them its
    // mask shows. Only a bitmap, one bit deep, is read.
    struct HintsIcon {
        Size size;
        int depth = 0;
        std::vector<bool> set;   // row by row; empty unless the depth is 1
        std::vector<bool> shown; // row by row; all true when there is no mask
    };
    std::optional<HintsIcon> hints_icon(WindowId window);
    std::optional<WindowId> transient_for(WindowId window);
    // The names of the atoms in WM_PROTOCOLS.
    std::vector<std::string> protocols(WindowId window);
    // _NET_WM_PID: the process that says it owns the window.
    std::optional<long> process_id(WindowId window);

    // The client area in root coordinates.
    Rect geometry(WindowId window);
    void move_resize(WindowId window, Rect root_geometry);
    // Waits until the window's client area is `root_geometry`.
    bool wait_for_geometry(WindowId window, Rect root_geometry, const Deadline& deadline);

    Image capture(WindowId window, Rect area);

    struct Capture {
        bool matched = false;
        Image image; // the last one read
    };
    // Reads `area` again and again until `matches` holds for it or the deadline passes.
    Capture wait_for_pixels(WindowId window, Rect area, const std::function<bool(const Image&)>& matches,
        const Deadline& deadline);
    Capture wait_for_pixels(WindowId window, Rect area, const Image& expected, const Deadline& deadline);

    void move_pointer(WindowId window, Point position);
    void click(WindowId window, Point position, unsigned button = 1);
    // Presses `button` at `from`, moves to `to` with it held, and releases it there.
    void drag(WindowId window, Point from, Point to, unsigned button = 1);
    // Presses the keys in order and releases them in reverse, e.g. {"Control_L", "c"}.
    // Names are keysym names ("Return", "Escape", "space", "q").
    void press_keys(std::initializer_list<std::string_view> keysyms);
    void press_keys(std::span<const std::string_view> keysyms);

    // WM_NORMAL_HINTS: what the window tells a window manager of its size
    // range and place; nothing when it has none.
    struct NormalHints {
        long flags = 0; // PMinSize, PMaxSize, USPosition, ...
        Size min;
        Size max;
    };
    std::optional<NormalHints> normal_hints(WindowId window);
    // _MOTIF_WM_HINTS as stored: flags, functions, decorations, ...; empty when there are none.
    std::vector<unsigned long> motif_hints(WindowId window);
    // The names of the atoms in _NET_WM_WINDOW_TYPE.
    std::vector<std::string> window_type(WindowId window);

    // Sets _NET_WM_STATE to the named atoms (none: removes it), as a window
    // manager does when it maximises or restores a window.
    void set_wm_state(WindowId window, std::span<const std::string_view> states);
    // The names of the atoms in _NET_WM_STATE.
    std::vector<std::string> wm_state(WindowId window);

    // Sets the root window's RESOURCE_MANAGER, as xrdb does: the resources a
    // client reads when it connects.
    void set_x_resources(const std::string& resources);
    // Sets a text property of the root window, as a desktop's services
    // publish what clients find there.
    void set_root_text(const std::string& property, const std::string& text);

    // The id of a window this session made and destroyed at once: a window
    // that is gone, as a crashed client's are.
    WindowId gone_window();
    // Destroys another client's window, as any client may.
    void destroy_window(WindowId window);
    // Sets a property of the root window to a window id, as a window manager
    // names its check window in _NET_SUPPORTING_WM_CHECK.
    void set_root_window(const std::string& property, WindowId value);
    // Sends a 32-bit client message of `type` to the window.
    void send_message(WindowId window, const std::string& type, std::initializer_list<long> data);
    // Closes the connection of the window's client, as xkill does.
    void kill_client(WindowId window);
    // Asks the window's client, as the server would for a client that asks
    // for the CLIPBOARD as UTF8_STRING, to answer `requestor`.
    void ask_for_selection(WindowId window, WindowId requestor);

    // Fills `area` of the window with `colour` behind its client's back; the
    // pixels stay until the client draws there again.
    void paint(WindowId window, Rect area, Rgb colour);

    // Sends WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager does when the
    // user closes a window.
    void request_close(WindowId window);

    // Sends _NET_WM_PING, as a window manager does, and waits for the client's
    // answer on the root window.
    bool answers_ping(WindowId window, const Deadline& deadline);

    // Proves that the window's client has handled every event sent to it before
    // this call and that the window shows what they caused: the client answers
    // a ping, then paints over a mark drawn at `probe` behind its back.
    bool round_trip(WindowId window, Point probe, const Deadline& deadline);

    // The CLIPBOARD selection as UTF8_STRING, once some client owns it.
    std::optional<std::string> clipboard_text(const Deadline& deadline);

private:
    // A window property as the server holds it: 8-bit items in bytes, 32-bit ones in cardinals.
    struct Property {
        unsigned long type = 0;
        int format = 0;
        std::string bytes;
        std::vector<unsigned long> cardinals;
    };

    struct PointerState {
        Point at;          // in root coordinates
        unsigned mask = 0; // buttons and modifiers held
    };
    PointerState pointer_state();
    unsigned pointer_button_mask(unsigned button);
    void press_pointer_button(unsigned button, bool down);
    bool key_down(unsigned code);
    std::vector<std::string> atom_names(WindowId window, const char* property);
    void wait_for_input(const std::function<bool()>& handled, const std::string& what);
    bool repaint_probe(WindowId window, Point probe, const Deadline& deadline);

    unsigned long atom(const char* name);
    // Nothing when the window has no such property or the server reports an error.
    std::optional<Property> read_property(WindowId window, const char* name);
    std::optional<std::string> property_bytes(WindowId window, const char* name);
    void pause_briefly();
    void drain_events();
    Point to_root(WindowId window, Point position);

    std::string m_display_name;
    _XDisplay* m_display = nullptr;
    WindowId m_root = 0;
    WindowId m_own_window = 0; // receives the selections this session asks for
    long m_pings_sent = 0;
    long m_windows_mapped = 0; // numbers each ping, so that an answer is matched to its ping
};

}
