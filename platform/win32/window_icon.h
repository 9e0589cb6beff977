#pragma once

#include "handles.h"

class TIconGroup;

namespace win32 {

// A window's icons: the large one of Alt+Tab and the taskbar, the small one of
// its caption. They must outlive the window that shows them.
struct WindowIcons {
    UniqueIcon large;
    UniqueIcon small_icon; // "small" is a macro of the Windows headers
};

// The application's icon for a window at `dpi`, at the sizes the system asks
// for there. The executable's own icon group is loaded by the system from the
// resource section by name; any other is made from its images, each from the
// one nearest the size. None when there are no images or none can be made.
WindowIcons make_window_icons(const TIconGroup& icon, int dpi);

}
