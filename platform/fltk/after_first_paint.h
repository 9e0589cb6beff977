#pragma once

#include <span>

#include <FL/Fl_Window.H>

#include "hints_icon.h"

struct TIconImage;

namespace fltk {

// What a form's window keeps for the start-up work that waits for its paint.
struct FirstPaint {
    explicit FirstPaint(std::span<const TIconImage> images) noexcept
        : icons(images)
    {
    }

    std::span<const TIconImage> icons; // sent once the window is first painted
    unsigned long icon_sent_to = 0;    // the X window that has them: showing again makes another
    HintsIcon hints_icon;              // kept while that window may show it
};

// The start-up work that waits for a form's window to be painted, called after
// each of its paints (FormWindow::flush). Before the paint, flush waits for the
// warm-up thread (warm_up.h): the paint draws text with the font it matched.
// Then, in this order:
//  1. Startup notification completes, once in the program's life: painted,
//     the window is mapped, and a launcher may stop showing that it starts.
//  2. After the first paint of each X window, if the form has icons, the paint
//     goes to the server, then the icon's property (_NET_WM_ICON), hundreds of
//     kilobytes, so that it is no part of the first picture a user waits for.
//  3. The WM_HINTS bitmap for window managers that read nothing newer, kept
//     in `state` while the window may show it.
//  4. Both have what they need of the icon's pixels, which the window manager
//     now asks the server for: the executable's pages that hold them leave
//     resident memory.
//  5. The heaps are trimmed, the warm-up thread's among them: no paint waits
//     any more for the lock each trim takes.
//  6. Accessibility starts if the session asks for it, asked once: a screen
//     reader finds a painted window, and the question to the session's bus
//     never delays the first picture.
void after_first_paint(const Fl_Window& window, FirstPaint& state);

}
