#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include <windows.h>

#include "platform/geometry.h"

namespace win32 {

// High-density screens get whole-factor scaling, as on Linux: the layer keeps
// its own coordinates and the backend multiplies every size it hands to the
// window system, so at 2 a pixel of the layer is a 2 × 2 block on the screen.
inline constexpr int k_largest_scale = 8;

// The factor for a screen of `dpi` dots per inch: dpi / 96 rounded down, at
// least 1 and at most k_largest_scale.
constexpr int scale_factor(int dpi) noexcept
{
    return std::clamp(dpi / USER_DEFAULT_SCREEN_DPI, 1, k_largest_scale);
}

// The factor of the screen the program's windows open on. The manifest makes
// the program DPI-aware, so the system reports the screen's own density and
// does not stretch the program's windows.
int screen_scale_factor() noexcept;

// `value` times `factor`, held within int: the layer's bounds may reach INT_MAX.
constexpr int scaled(int value, int factor) noexcept
{
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t { value } * factor, INT_MIN, INT_MAX));
}

// A rectangle of the layer's in the window system's pixels.
inline RECT screen_rect(const TRect& bounds, int factor) noexcept
{
    return { scaled(bounds.left, factor), scaled(bounds.top, factor), scaled(bounds.right, factor),
        scaled(bounds.bottom, factor) };
}

}
