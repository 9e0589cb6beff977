/*
 * Picks, in one pass, the square image whose width is nearest k_hints_icon_size, or null when none
 * is square.
 */
#include "hints_icon_image.h"

#include <cstdlib>

#include "platform/graphics/icon_group.h"

namespace fltk {

const TIconImage* hints_icon_image(std::span<const TIconImage> images) noexcept
{
    const TIconImage* best = nullptr;
    const auto distance = [](const TIconImage& image) { return std::abs(image.width - k_hints_icon_size); };
    // Ties go to the wider: wanting 48, widths 32 and 64 are both 16 off, so 64 wins.
    for (const TIconImage& image : images)
        if (image.width == image.height
            && (!best || distance(image) < distance(*best) || (distance(image) == distance(*best) && image.width > best->width)))
            best = &image;
    return best;
}

}
