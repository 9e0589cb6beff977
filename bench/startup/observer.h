#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): Xlib's own name for Display

namespace bench {

using Clock = std::chrono::steady_clock;
using WindowId = unsigned long;

// A window's pixels as the server holds them: 0xRRGGBB, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> values;
    bool operator==(const Pixels&) const = default;
};

// A rectangle of a window, in its own coordinates.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Watches another client's windows the way a compositor would: it hears each
// top-level window created and mapped, and through DAMAGE each time the client
// draws, so the moment a window first shows the right pixels is found without
// polling the server. Drives the pointer with XTest and closes windows as a
// window manager does.
class Observer {
public:
    explicit Observer(const std::string& display_name);
    ~Observer();
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    // The next top-level window mapped, and when its MapNotify arrived.
    struct Mapped {
        WindowId window = 0;
        Clock::time_point at;
    };
    std::optional<Mapped> wait_for_map(Clock::time_point deadline);

    // Reads `area` of the window each time it was drawn until `matches`
    // holds; when it first held, or nothing at the deadline.
    std::optional<Clock::time_point> wait_for_pixels(WindowId window, Area area,
        const std::function<bool(const Pixels&)>& matches, Clock::time_point deadline);

    // Waits until the window has not been drawn for `quiet`; false at the deadline.
    bool wait_until_quiet(WindowId window, Clock::duration quiet, Clock::time_point deadline);

    // Waits for the window's next drawing; false at the deadline.
    bool wait_for_drawing(WindowId window, Clock::time_point deadline);

    Pixels capture(WindowId window, Area area);
    // The client area's size; nothing once the window is gone.
    std::optional<std::pair<int, int>> size(WindowId window);

    void move_pointer(WindowId window, int x, int y);
    // Presses and releases button 1 where the pointer is; when both went out.
    Clock::time_point click();

    // WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager sends when the user closes it.
    void request_close(WindowId window);

    // Forgets the window's damage record once it is gone.
    void forget(WindowId window);

private:
    struct Watched {
        WindowId window = 0;
        unsigned long damage = 0;
        bool drawn = false;         // since the window was last read
        Clock::time_point drawn_at; // the latest drawing heard
    };
    Watched* find(WindowId window);
    // Handles every event waiting, or waits for one until the deadline; false when it passed.
    bool pump(Clock::time_point deadline);
    void handle_next_event();

    _XDisplay* m_display = nullptr;
    WindowId m_root = 0;
    int m_damage_event = 0;
    std::vector<Watched> m_watched;
    std::vector<Mapped> m_mapped;
};

}
