#pragma once

#include "image.h"

namespace e2e {

// Where the program's window and controls are, in client coordinates unless
// said otherwise, on a screen whose whole-factor scale is `scale`: every size
// the window's description holds is multiplied by it.
struct Layout {
    int scale = 1;
    Rect client_on_screen;
    Rect client;
    Rect button;
    Rect picture;
    // Plain background: a place for the pointer that is on no control, and for
    // the probe of a round trip.
    Point background_spot;

    constexpr Point button_centre() const { return { button.x + button.width / 2, button.y + button.height / 2 }; }
};

constexpr Layout layout_at(int scale)
{
    const auto times = [scale](Rect r) { return Rect { r.x * scale, r.y * scale, r.width * scale, r.height * scale }; };
    return {
        scale,
        times({ 480, 218, 191, 228 }),
        times({ 0, 0, 191, 228 }),
        times({ 56, 176, 75, 25 }),
        times({ 0, 0, 142, 128 }),
        { 170 * scale, 60 * scale },
    };
}

}
