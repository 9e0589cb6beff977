#include "canvas.h"

#include <cstdint>
#include <vector>

#include "scale.h"

namespace win32 {

namespace {

// The bitmap's rows as a top-down 32-bit DIB, blue, green, red and a byte
// unused, which any device context takes without a palette.
std::vector<std::uint32_t> dib_pixels(const TBitmap& bitmap)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
    const std::uint8_t* source = bitmap.pixels.data();
    const auto step = static_cast<std::size_t>(bitmap.channels);
    for (std::uint32_t& pixel : pixels) {
        const std::uint32_t red = source[0];
        const std::uint32_t green = step == 3 ? source[1] : red;
        const std::uint32_t blue = step == 3 ? source[2] : red;
        pixel = red << 16 | green << 8 | blue;
        source += step;
    }
    return pixels;
}

}

// A bitmap drawn at its own size in the layer becomes whole blocks on the
// screen, from the top-left the layout gives it, so that its pixels stay
// crisp at any scale; one stretched to another size fills the rectangle the
// layout gives.
void Canvas::StretchDraw(const TRect& rect, const TBitmap& bitmap)
{
    if (bitmap.Empty() || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    RECT target = m_scale.Layout(rect);
    if (rect.Width() == bitmap.width && rect.Height() == bitmap.height) {
        target.right = target.left + bitmap.width * m_scale.PictureFactor();
        target.bottom = target.top + bitmap.height * m_scale.PictureFactor();
    }
    const std::vector<std::uint32_t> pixels = dib_pixels(bitmap);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bitmap.width;
    info.bmiHeader.biHeight = -bitmap.height; // top-down, as the decoder writes rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    if (width == bitmap.width && height == bitmap.height) {
        SetDIBitsToDevice(m_dc, target.left, target.top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
            static_cast<UINT>(bitmap.height), pixels.data(), &info, DIB_RGB_COLORS);
        return;
    }
    // Nearest neighbour, as on Linux: at a whole factor each pixel becomes a block.
    const int previous_mode = SetStretchBltMode(m_dc, COLORONCOLOR);
    StretchDIBits(m_dc, target.left, target.top, width, height, 0, 0, bitmap.width, bitmap.height, pixels.data(), &info,
        DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(m_dc, previous_mode);
}

}
