#pragma once

#include <span>

#include <FL/Fl_Window.H>

struct TIconImage;

namespace fltk {

// Sets _NET_WM_ICON of a shown window to the images, in their order. The
// property is written in slices, so no copy of all the pixels is ever made (a
// window manager reading it between two sees fewer images, then is told of the
// next change); an image that cannot be decoded is left out.
void set_window_icon(const Fl_Window& window, std::span<const TIconImage> images);

}
