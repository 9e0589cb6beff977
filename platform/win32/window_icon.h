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
// for at its own density, `system_dpi`, in proportion. The executable's own
// icon group is loaded by the system from the resource section by name; any
// other is made from its images, each from the one nearest the size. None
// when there are no images or none can be made.
WindowIcons make_window_icons(const TIconGroup& icon, int dpi, int system_dpi);

// The icons a window class can carry for `icon`, which its windows show at the
// system's density without icons of their own: the executable's own group,
// loaded shared at the system's sizes, so the system keeps them while the
// program runs. None for any other group, whose icons each window holds.
struct ClassIcons {
    HICON large = nullptr;
    HICON small_icon = nullptr;
};
ClassIcons make_class_icons(const TIconGroup& icon);

}
