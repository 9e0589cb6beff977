#pragma once

#include <FL/Fl_Window.H>

namespace fltk {

// A window manager sends _NET_WM_PING to find out whether a client still
// handles its events, and offers to end one that does not answer.

// Answers every ping the program's windows receive; installed once with the display.
void answer_wm_pings();

// Adds _NET_WM_PING to the protocols of a shown window, so that the window
// manager pings it.
void advertise_wm_ping(Fl_Window& window);

}
