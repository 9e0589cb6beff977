#include "canvas.h"

#include <memory>

#include <FL/Fl_Image.H>
#include <FL/fl_draw.H>

namespace fltk {

void Canvas::StretchDraw(const TRect& rect, const TBitmap& bitmap)
{
    if (bitmap.Empty() || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const int x = m_x + rect.left;
    const int y = m_y + rect.top;
    const int stride = static_cast<int>(bitmap.Stride());
    if (rect.Width() == bitmap.width && rect.Height() == bitmap.height) {
        fl_draw_image(bitmap.pixels.data(), x, y, bitmap.width, bitmap.height, bitmap.channels, stride);
        return;
    }
    Fl_RGB_Image natural(bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.channels, stride);
    const std::unique_ptr<Fl_Image> scaled(natural.copy(rect.Width(), rect.Height()));
    scaled->draw(x, y);
}

}
