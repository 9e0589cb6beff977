#pragma once

#include "tests/e2e/layout.h"

namespace e2e::windows {

inline constexpr int k_layer_dpi = 96;

// `value` × dpi / 96 rounded half away from zero, as Win32's MulDiv rounds.
constexpr int at_dpi(int value, int dpi)
{
    const long long product = static_cast<long long>(value) * dpi;
    return static_cast<int>((product < 0 ? product - k_layer_dpi / 2 : product + k_layer_dpi / 2) / k_layer_dpi);
}

// A rectangle of the window's description on a screen of `dpi`: its edges
// are converted, so that edges that meet still meet.
constexpr Rect at_dpi(Rect rect, int dpi)
{
    const int left = at_dpi(rect.x, dpi);
    const int top = at_dpi(rect.y, dpi);
    return { left, top, at_dpi(rect.x + rect.width, dpi) - left, at_dpi(rect.y + rect.height, dpi) - top };
}

// The Windows layout: window, controls and font at the exact ratio dpi / 96;
// the picture in whole blocks of dpi / 96 rounded down, at the top-left.
constexpr Layout layout_at_dpi(int dpi)
{
    const int factor = dpi / k_layer_dpi;
    return {
        factor,
        at_dpi({ 480, 218, 191, 228 }, dpi),
        at_dpi({ 0, 0, 191, 228 }, dpi),
        at_dpi({ 56, 176, 75, 25 }, dpi),
        { 0, 0, 142 * factor, 128 * factor },
        { at_dpi(170, dpi), at_dpi(60, dpi) },
    };
}

// The image control's bounds once it holds the picture, which it takes the size of.
constexpr Rect image_bounds_at_dpi(int dpi)
{
    return at_dpi({ 0, 0, 142, 128 }, dpi);
}

}
