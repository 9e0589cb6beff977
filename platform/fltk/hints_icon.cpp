/*
 * Puts a form's icon into the X window's WM_HINTS as a two-colour pixmap with a mask. One image,
 * the one hints_icon_image picks, is turned into ARGB pixels and then into two one-bit bitmaps:
 * ink dithered from luminance, and mask from alpha. A HintsIcon owns both pixmaps and frees them
 * when it is destroyed or assigned over, and a move leaves its source holding none, so each pixmap
 * is freed once.
 */
#include "hints_icon.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <FL/x.H>
#include <X11/Xutil.h>

#include "hints_icon_image.h"
#include "platform/graphics/icon_group.h"
#include "window_icon.h"

namespace fltk {

namespace {

// Pixels come row by row, at y * width + x, which is the order ink_and_mask indexes them in. A
// non-PNG image with no width or height gives an empty vector.
std::vector<std::uint32_t> argb_of(const TIconImage& image)
{
    if (!image.png.empty())
        return decode_png(image);
    std::vector<std::uint32_t> argb;
    argb.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            argb.push_back(image.Argb(x, y));
    return argb;
}

// X bitmaps: rows of bytes, the least significant bit first.
class Bitmap {
public:
    // Each row is padded to whole bytes, so a width of 20 takes 3 bytes a row. The bytes start at
    // zero, so only bits that are set count as ink or as shown.
    Bitmap(int width, int height)
        : m_stride((static_cast<std::size_t>(width) + 7) / 8)
        , m_bytes(m_stride * static_cast<std::size_t>(height))
    {
    }

    void set(int x, int y)
    {
        unsigned char& byte = m_bytes[static_cast<std::size_t>(y) * m_stride + static_cast<std::size_t>(x) / 8];
        // Pixel x is bit x % 8 of byte x / 8, so x = 10 sets bit 2 of the row's second byte.
        byte = static_cast<unsigned char>(byte | 1U << (x % 8));
    }

    const char* data() const noexcept { return reinterpret_cast<const char*>(m_bytes.data()); }

private:
    std::size_t m_stride;
    std::vector<unsigned char> m_bytes;
};

// The window manager draws the icon's set bits in its foreground colour, dark
// on light by default, so ink is set where the picture is dark: its luminance
// dithered (Floyd–Steinberg) so that shades become densities. A pixel shows
// through the mask when it is at least half opaque.
std::pair<Bitmap, Bitmap> ink_and_mask(const std::vector<std::uint32_t>& argb, int width, int height)
{
    Bitmap ink(width, height);
    Bitmap mask(width, height);
    const auto w = static_cast<std::size_t>(width);
    std::vector<int> error(2 * (w + 2), 0); // this row's and the next row's, with a pixel to spare each side
    for (int y = 0; y < height; ++y) {
        // The two halves take turns as this row and the next; the next row is cleared first, as it
        // still holds errors from two rows back.
        int* here = error.data() + (y % 2) * (w + 2) + 1;
        int* below = error.data() + ((y + 1) % 2) * (w + 2) + 1;
        std::fill(below - 1, below + w + 1, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = argb[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
            // A mostly transparent pixel is neither masked nor inked, and it passes on no error.
            if (pixel >> 24 < 0x80)
                continue;
            mask.set(x, y);
            const int luminance = static_cast<int>((299 * (pixel >> 16 & 0xff) + 587 * (pixel >> 8 & 0xff) + 114 * (pixel & 0xff)) / 1000);
            // Errors are kept sixteen times too large (7 + 3 + 5 + 1 = 16), so they are divided
            // here. For example, luminance 100 with 320 carried gives 120, which is ink, and it
            // leaves a rest of 120 to spread.
            const int wanted = luminance + here[x] / 16;
            const int shown = wanted < 128 ? 0 : 255;
            if (shown == 0)
                ink.set(x, y);
            const int rest = wanted - shown;
            here[x + 1] += rest * 7;
            below[x - 1] += rest * 3;
            below[x] += rest * 5;
            below[x + 1] += rest;
        }
    }
    return { std::move(ink), std::move(mask) };
}

}

HintsIcon HintsIcon::set(const Fl_Window& window, std::span<const TIconImage> images)
{
    const TIconImage* image = hints_icon_image(images);
    // With no image or no pixels, the icon is empty and the hints are left as they are.
    if (!image)
        return {};
    const std::vector<std::uint32_t> argb = argb_of(*image);
    if (argb.empty())
        return {};
    const auto [ink, mask] = ink_and_mask(argb, image->width, image->height);
    const Window root = RootWindow(fl_display, DefaultScreen(fl_display));
    const auto width = static_cast<unsigned>(image->width);
    const auto height = static_cast<unsigned>(image->height);
    HintsIcon icon(XCreateBitmapFromData(fl_display, root, ink.data(), width, height),
        XCreateBitmapFromData(fl_display, root, mask.data(), width, height));

    // FLTK has set the input and state hints already: they stay.
    const Window xid = fl_xid(&window);
    XWMHints* hints = XGetWMHints(fl_display, xid);
    if (!hints)
        hints = XAllocWMHints();
    // If no hints can be had, the pixmaps are still made and returned, but they are never set on
    // the window.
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
    // Zeroed so that a second release, such as the destructor's after a move-assignment, frees
    // nothing twice.
    m_pixmap = 0;
    m_mask = 0;
}

}
