#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include <windows.h>

#include "platform/geometry.h"

namespace win32 {

// The layer keeps its own coordinates, those of a 96 dpi screen, and the
// backend converts every size it hands to the window system. The layout
// follows the screen's density exactly, so that nothing is clipped at 125 or
// 150 %; a picture is drawn in whole blocks, so that its pixels stay crisp.
class Scale {
public:
    static constexpr int k_largest_factor = 8;

    // At least the layer's own density, at most k_largest_factor times it.
    explicit constexpr Scale(int dpi = USER_DEFAULT_SCREEN_DPI) noexcept
        : m_dpi(std::clamp(dpi, USER_DEFAULT_SCREEN_DPI, k_largest_factor * USER_DEFAULT_SCREEN_DPI))
    {
    }

    constexpr int Dpi() const noexcept { return m_dpi; }

    // `value` × dpi / 96 rounded half away from zero, as MulDiv rounds, but
    // held within int, as the layer's bounds may reach INT_MAX. Edges are
    // converted, not sizes, so that edges that meet in the layer still meet.
    constexpr int Layout(int value) const noexcept
    {
        const std::int64_t product = std::int64_t { value } * m_dpi;
        const std::int64_t half = USER_DEFAULT_SCREEN_DPI / 2;
        const std::int64_t rounded = (product < 0 ? product - half : product + half) / USER_DEFAULT_SCREEN_DPI;
        return static_cast<int>(std::clamp<std::int64_t>(rounded, INT_MIN, INT_MAX));
    }

    // The layer's value for `pixels` of the window system's, rounded as Layout rounds.
    constexpr int Layer(int pixels) const noexcept
    {
        const std::int64_t product = std::int64_t { pixels } * USER_DEFAULT_SCREEN_DPI;
        const std::int64_t half = m_dpi / 2;
        const std::int64_t rounded = (product < 0 ? product - half : product + half) / m_dpi;
        return static_cast<int>(std::clamp<std::int64_t>(rounded, INT_MIN, INT_MAX));
    }

    // The side of the block a picture's pixel becomes: dpi / 96 rounded down.
    constexpr int PictureFactor() const noexcept { return m_dpi / USER_DEFAULT_SCREEN_DPI; }

    // A rectangle of the layer's in the window system's pixels.
    RECT Layout(const TRect& bounds) const noexcept
    {
        return { Layout(bounds.left), Layout(bounds.top), Layout(bounds.right), Layout(bounds.bottom) };
    }

    friend constexpr bool operator==(Scale, Scale) = default;

private:
    int m_dpi;
};

// The density the system reports to the program, the one its windows open at
// unless their monitor has another. The manifest makes the program aware of
// densities, so the system does not stretch its windows.
int system_dpi() noexcept;

// The density of the monitor `window` stands on, where the system can say
// (Windows 10 from 1607); otherwise the system's.
int window_dpi(HWND window) noexcept;

// AdjustWindowRectEx for a window at `dpi`, whose frame and caption are drawn
// at that density where the system can say (Windows 10 from 1607).
void adjust_window_rect(RECT& rect, DWORD style, DWORD extended_style, int dpi) noexcept;

}
