#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/geometry.h"

namespace fltk {

// High-density screens get whole-factor scaling, as GTK programs do: the layer
// keeps its own coordinates and the backend multiplies every size it hands to
// FLTK, so at 2 a pixel of the layer is a 2 × 2 block on the screen.
inline constexpr int k_largest_scale = 8;

// The factor GDK_SCALE asks for when it is a whole number of at least 1, else
// the X resource Xft.dpi divided by 96 and rounded down, else 1; never more
// than k_largest_scale, so that a window stays within X's coordinates.
int scale_factor(const char* gdk_scale, const char* xft_dpi) noexcept;

// The factor for the display FLTK has open, from the environment and the
// resources the display was opened with.
int scale_factor() noexcept;

// `value` times `factor`, held within int: the layer's bounds may reach INT_MAX.
constexpr int scaled(int value, int factor) noexcept
{
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t { value } * factor, INT_MIN, INT_MAX));
}

// A rectangle of the layer's where FLTK wants it: position and size on the screen.
struct ScreenBox {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

inline ScreenBox screen_box(const TRect& bounds, int factor) noexcept
{
    return { scaled(bounds.left, factor), scaled(bounds.top, factor), scaled(bounds.Width(), factor),
        scaled(bounds.Height(), factor) };
}

}
