/*
 * Draws a bitmap stretched into a rectangle given in layer units and scaled to window pixels; at
 * its own size the pixels go straight to FLTK, otherwise each drawn pixel copies its nearest
 * source pixel.
 */
#include "canvas.h"

#include <cstdint>
#include <cstring>

#include <FL/fl_draw.H>

#include "scale.h"

namespace fltk {

namespace {

// Nearest-neighbour sampling, a line at a time as FLTK asks for the lines it
// draws: no scaled copy of the picture is ever held.
struct Sampling {
    const TBitmap& bitmap;
    int width;
    int height;

    static void line(void* data, int x, int y, int count, unsigned char* out)
    {
        const auto& self = *static_cast<const Sampling*>(data);
        const TBitmap& bitmap = self.bitmap;
        const auto channels = static_cast<std::size_t>(bitmap.channels);
        // Source row is y × source height / drawn height, rounded down, in 64 bits so the product
        // cannot overflow: a 10-row bitmap drawn 25 rows tall reads source row 4 for row 12.
        const auto source_y = static_cast<std::size_t>(std::int64_t { y } * bitmap.height / self.height);
        const unsigned char* row = bitmap.pixels.data() + source_y * bitmap.Stride();
        for (int i = 0; i < count; ++i) {
            const auto source_x = static_cast<std::size_t>(std::int64_t { x + i } * bitmap.width / self.width);
            std::memcpy(out, row + source_x * channels, channels);
            out += channels;
        }
    }
};

}

void Canvas::StretchDraw(const TRect& rect, const TBitmap& bitmap)
{
    // An empty bitmap or a rectangle with no area draws nothing.
    if (bitmap.Empty() || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const int x = m_x + scaled(rect.left, m_scale);
    const int y = m_y + scaled(rect.top, m_scale);
    const int width = scaled(rect.Width(), m_scale);
    const int height = scaled(rect.Height(), m_scale);
    if (width == bitmap.width && height == bitmap.height) {
        fl_draw_image(bitmap.pixels.data(), x, y, width, height, bitmap.channels, static_cast<int>(bitmap.Stride()));
        return;
    }
    Sampling sampling { bitmap, width, height };
    fl_draw_image(Sampling::line, &sampling, x, y, width, height, bitmap.channels);
}

}
