/*
 * Carries out the post-paint steps in the header's order, keeping in `state` which X window
 * already has the icons.
 */
#include "after_first_paint.h"

#include <FL/x.H>

#include "accessibility/accessibility.h"
#include "executable_pages.h"
#include "platform/graphics/icon_group.h"
#include "startup_notification.h"
#include "warm_up.h"
#include "window_icon.h"

namespace fltk {

void after_first_paint(const Fl_Window& window, FirstPaint& state)
{
    complete_startup_notification(window);
    // Later paints of the same X window stop here, so the icons, hints and trims happen once per X
    // window.
    if (state.icons.empty() || fl_xid(&window) == state.icon_sent_to)
        return;
    state.icon_sent_to = fl_xid(&window);
    XFlush(fl_display);
    set_window_icon(window, state.icons);
    state.hints_icon = HintsIcon::set(window, state.icons);
    for (const TIconImage& image : state.icons) {
        release_executable_pages(image.bgra_rows);
        release_executable_pages(image.png);
    }
    release_warm_up_memory();
    accessibility::after_first_paint();
}

}
