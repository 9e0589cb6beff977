#include "hints_icon.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <FL/x.H>
#include <X11/Xutil.h>

#include "platform/icon_group.h"
#include "window_icon.h"

namespace fltk {

namespace {

constexpr int k_size = 48;

// The image nearest 48 px, the larger of two as near.
const TIconImage* chosen(std::span<const TIconImage> images)
{
    const TIconImage* best = nullptr;
    const auto distance = [](const TIconImage& image) { return std::abs(image.width - k_size); };
    for (const TIconImage& image : images)
        if (image.width == image.height
            && (!best || distance(image) < distance(*best) || (distance(image) == distance(*best) && image.width > best->width)))
            best = &image;
    return best;
}

// One 8-bit channel where a visual's mask puts it.
unsigned long place(std::uint32_t value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return (scaled << shift) & mask;
}

struct ImageDeleter {
    // The pixels belong to the vector they were written into, not to the image.
    void operator()(XImage* image) const noexcept
    {
        image->data = nullptr;
        XDestroyImage(image);
    }
};

}

HintsIcon HintsIcon::set(const Fl_Window& window, std::span<const TIconImage> images)
{
    const TIconImage* image = chosen(images);
    if (!image)
        return {};
    std::vector<std::uint32_t> argb = image->png.empty() ? std::vector<std::uint32_t>() : decode_png(*image);
    if (!image->png.empty() && argb.empty())
        return {};
    const auto width = static_cast<unsigned>(image->width);
    const auto height = static_cast<unsigned>(image->height);
    if (argb.empty()) {
        argb.reserve(std::size_t { width } * height);
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                argb.push_back(image->Argb(x, y));
    }

    const int screen = DefaultScreen(fl_display);
    Visual* visual = DefaultVisual(fl_display, screen);
    if (visual->c_class != TrueColor)
        return {};
    const auto depth = static_cast<unsigned>(DefaultDepth(fl_display, screen));
    const Window root = RootWindow(fl_display, screen);

    const std::unique_ptr<XImage, ImageDeleter> pixels(
        XCreateImage(fl_display, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0));
    if (!pixels)
        return {};
    std::vector<char> data(static_cast<std::size_t>(pixels->bytes_per_line) * height);
    pixels->data = data.data();
    // The mask's rows are bytes, least significant bit first; a pixel shows when
    // it is at least half opaque.
    const std::size_t mask_stride = (width + 7) / 8;
    std::vector<char> mask(mask_stride * height);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const std::uint32_t pixel = argb[std::size_t { y } * width + x];
            XPutPixel(pixels.get(), static_cast<int>(x), static_cast<int>(y),
                place(pixel >> 16 & 0xff, visual->red_mask) | place(pixel >> 8 & 0xff, visual->green_mask)
                    | place(pixel & 0xff, visual->blue_mask));
            if (pixel >> 24 >= 0x80)
                mask[y * mask_stride + x / 8] = static_cast<char>(mask[y * mask_stride + x / 8] | 1 << (x % 8));
        }
    }

    HintsIcon icon(XCreatePixmap(fl_display, root, width, height, depth),
        XCreateBitmapFromData(fl_display, root, mask.data(), width, height));
    GC gc = XCreateGC(fl_display, icon.m_pixmap, 0, nullptr);
    XPutImage(fl_display, icon.m_pixmap, gc, pixels.get(), 0, 0, 0, 0, width, height);
    XFreeGC(fl_display, gc);

    const Window xid = fl_xid(&window);
    // FLTK has set the input and state hints already: they stay.
    XWMHints* hints = XGetWMHints(fl_display, xid);
    if (!hints)
        hints = XAllocWMHints();
    if (hints) {
        hints->flags |= IconPixmapHint | IconMaskHint;
        hints->icon_pixmap = icon.m_pixmap;
        hints->icon_mask = icon.m_mask;
        XSetWMHints(fl_display, xid, hints);
        XFree(hints);
    }
    return icon;
}

HintsIcon::~HintsIcon()
{
    release();
}

HintsIcon::HintsIcon(HintsIcon&& other) noexcept
    : m_pixmap(std::exchange(other.m_pixmap, 0))
    , m_mask(std::exchange(other.m_mask, 0))
{
}

HintsIcon& HintsIcon::operator=(HintsIcon&& other) noexcept
{
    if (this != &other) {
        release();
        m_pixmap = std::exchange(other.m_pixmap, 0);
        m_mask = std::exchange(other.m_mask, 0);
    }
    return *this;
}

void HintsIcon::release() noexcept
{
    if (m_pixmap)
        XFreePixmap(fl_display, m_pixmap);
    if (m_mask)
        XFreePixmap(fl_display, m_mask);
    m_pixmap = 0;
    m_mask = 0;
}

}
