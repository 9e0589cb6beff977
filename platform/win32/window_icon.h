#pragma once

#include <span>

#include "handles.h"

struct TIconImage;

namespace win32 {

// A window's icons: the large one of Alt+Tab and the taskbar, the small one of
// its caption. They must outlive the window that shows them.
struct WindowIcons {
    UniqueIcon large;
    UniqueIcon small_icon; // "small" is a macro of the Windows headers
};

// The icons made from the images of the application's icon for a window at
// `dpi`, each from the image nearest the size the system asks for there; none
// when there are no images or none can be made.
WindowIcons make_window_icons(std::span<const TIconImage> images, int dpi);

}
