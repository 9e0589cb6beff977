#include "scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <FL/x.H>

namespace fltk {

namespace {

constexpr double k_base_dpi = 96;

// The whole of `text` as a number; nothing when part of it is not one.
template<typename Number>
bool parse(std::string_view text, Number& value) noexcept
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

}

int scale_factor(const char* gdk_scale, const char* xft_dpi) noexcept
{
    long requested = 0;
    if (gdk_scale && parse(gdk_scale, requested) && requested >= 1)
        return static_cast<int>(std::min<long>(requested, k_largest_scale));
    double dpi = 0;
    if (xft_dpi && parse(xft_dpi, dpi) && dpi >= k_base_dpi)
        return static_cast<int>(std::min(std::floor(dpi / k_base_dpi), double { k_largest_scale }));
    return 1;
}

// XGetDefault reads the resources Xlib fetched when the display opened; Xft
// asks it for the same value when it opens its first font.
int scale_factor() noexcept
{
    if (!fl_display)
        return 1;
    return scale_factor(std::getenv("GDK_SCALE"), XGetDefault(fl_display, "Xft", "dpi"));
}

}
