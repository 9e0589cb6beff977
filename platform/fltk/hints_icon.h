#pragma once

#include <span>

#include <FL/Fl_Window.H>

struct TIconImage;

namespace fltk {

// The icon in a window's WM_HINTS, for window managers that read nothing newer
// (twm and its kin): as the conventions ask, a bitmap, one bit deep, which they
// draw in their own two icon colours, and a mask from the alpha. The server
// must keep both as long as the window may show them, so they go with this object.
class HintsIcon {
public:
    HintsIcon() = default;
    // Sets the window's WM_HINTS icon from the image hints_icon_image chooses;
    // none when there is none or it cannot be read.
    static HintsIcon set(const Fl_Window& window, std::span<const TIconImage> images);

    ~HintsIcon();
    HintsIcon(HintsIcon&& other) noexcept;
    HintsIcon& operator=(HintsIcon&& other) noexcept;
    HintsIcon(const HintsIcon&) = delete;
    HintsIcon& operator=(const HintsIcon&) = delete;

private:
    HintsIcon(unsigned long pixmap, unsigned long mask) noexcept
        : m_pixmap(pixmap)
        , m_mask(mask) {}
    void release() noexcept;

    unsigned long m_pixmap = 0;
    unsigned long m_mask = 0;
};

}
