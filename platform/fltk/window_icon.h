#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <FL/Fl_Window.H>

struct TIconImage;

namespace fltk {

// Sets _NET_WM_ICON of a shown window to the images, in their order. The
// property is written in slices, so no copy of all the pixels is ever made (a
// window manager reading it between two sees fewer images, then is told of the
// next change); an image that cannot be decoded is left out.
void set_window_icon(const Fl_Window& window, std::span<const TIconImage> images);

// A PNG image of an icon decoded whole as 0xAARRGGBB, row by row from the top;
// nothing if libpng cannot read it or its size is not the one the icon gives.
std::vector<std::uint32_t> decode_png(const TIconImage& image);

}
