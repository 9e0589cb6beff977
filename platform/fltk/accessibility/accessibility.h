#pragma once

#include "accessible.h"

// The backend's side of accessibility: whether to start the bridge, loading
// it, and what the widgets tell it. Until the bridge runs, every call here
// costs a test of one pointer.

namespace fltk::accessibility {

// Called once a window has been painted for the first time: asks, once per
// process, whether the session wants accessibility, and starts the bridge if
// it does. The answer may come later, from the session bus.
void after_first_paint();

// The application, whose children are the windows shown.
Accessible& application();

// A top-level window shown or hidden: the application's children.
void frame_shown(Accessible& frame);
void frame_hidden(Accessible& frame) noexcept;

// For the widgets: nothing happens while no bridge runs.
void forget(Accessible& object) noexcept;
void picture_changed(Accessible& object) noexcept;

}
