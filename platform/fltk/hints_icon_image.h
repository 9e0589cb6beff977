#pragma once

#include <span>

struct TIconImage;

namespace fltk {

// The size of the WM_HINTS icon that window managers of its kind draw.
inline constexpr int k_hints_icon_size = 48;

// Which of an icon's images the WM_HINTS icon is made from: the square one
// nearest k_hints_icon_size px, the larger of two as near; none when no image
// is square.
const TIconImage* hints_icon_image(std::span<const TIconImage> images) noexcept;

}
