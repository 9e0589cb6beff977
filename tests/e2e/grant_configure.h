#pragma once

#include <X11/Xlib.h>

namespace e2e {

// What a window manager without frames does with a client's request to move,
// size or restack its window: grants it as asked.
inline void grant_configure_request(Display* display, const XConfigureRequestEvent& request)
{
    XWindowChanges changes {};
    changes.x = request.x;
    changes.y = request.y;
    changes.width = request.width;
    changes.height = request.height;
    changes.border_width = request.border_width;
    changes.sibling = request.above;
    changes.stack_mode = request.detail;
    XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
}

}
