#include "window_icon.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <FL/x.H>
#include <X11/Xatom.h>
#include <png.h>

#include "executable_pages.h"
#include "platform/graphics/icon_group.h"

namespace fltk {

namespace {

// The property's items are C longs however wide (Xlib sends 32 bits of each):
// a slice of 8,192 holds a 64 × 64 image, and bounds what is held at once.
constexpr std::size_t k_slice = 8192;

// The icon's pixels are read once, to be sent: after each band of rows their
// pages, where they are the executable's own, leave resident memory again,
// so that the whole icon is never resident at once.
constexpr int k_rows_a_band = 16;

class PropertyWriter {
public:
    explicit PropertyWriter(Window window)
        : m_window(window)
        , m_property(XInternAtom(fl_display, "_NET_WM_ICON", False))
    {
        m_slice.reserve(k_slice);
    }

    void add(unsigned long item)
    {
        m_slice.push_back(static_cast<long>(item));
        if (m_slice.size() == k_slice)
            flush();
    }

    void flush()
    {
        if (m_slice.empty())
            return;
        XChangeProperty(fl_display, m_window, m_property, XA_CARDINAL, 32, m_first ? PropModeReplace : PropModeAppend,
            reinterpret_cast<const unsigned char*>(m_slice.data()), static_cast<int>(m_slice.size()));
        m_first = false;
        m_slice.clear();
    }

private:
    Window m_window;
    Atom m_property;
    bool m_first = true;
    std::vector<long> m_slice;
};

}

// The icon reader has checked that the PNG's header declares the size the
// directory gives; this checks again, as the pixels are read into that size.
std::vector<std::uint32_t> decode_png(const TIconImage& image)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> rgba;
    if (png_image_begin_read_from_memory(&png, image.png.data(), image.png.size())
        && static_cast<int>(png.width) == image.width && static_cast<int>(png.height) == image.height) {
        png.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(png));
        if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr))
            rgba.clear();
    }
    png_image_free(&png); // safe again after libpng freed it on an error
    std::vector<std::uint32_t> argb;
    argb.reserve(rgba.size() / 4);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        argb.push_back(std::uint32_t { rgba[i + 3] } << 24 | std::uint32_t { rgba[i] } << 16 | std::uint32_t { rgba[i + 1] } << 8 | rgba[i + 2]);
    return argb;
}

void set_window_icon(const Fl_Window& window, std::span<const TIconImage> images)
{
    PropertyWriter property(fl_xid(&window));
    for (const TIconImage& image : images) {
        const std::vector<std::uint32_t> decoded = image.png.empty() ? std::vector<std::uint32_t>() : decode_png(image);
        if (!image.png.empty() && decoded.empty())
            continue;
        property.add(static_cast<unsigned long>(image.width));
        property.add(static_cast<unsigned long>(image.height));
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x)
                property.add(decoded.empty() ? image.Argb(x, y)
                                             : decoded[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)]);
            // Rows are stored bottom first: those read so far end the image's bytes.
            if ((y + 1) % k_rows_a_band == 0 || y + 1 == image.height) {
                const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
                const std::size_t read = std::min(image.bgra_rows.size(), static_cast<std::size_t>(y + 1) * row_bytes);
                release_executable_pages(image.bgra_rows.substr(image.bgra_rows.size() - read));
            }
        }
        release_executable_pages(image.png);
    }
    property.flush();
}

}
