#pragma once

namespace fltk {

// Xlib's default handlers end the process on any error the server reports.
// Installed once the display is open, these report a failed request on
// standard error, once for each kind, and the program goes on: most are about
// windows of other clients that went (a window manager's stale check window, a
// drag's source, a frame) or a server short of memory, and none leaves the
// program unable to go on, except that one of its own shown windows is gone
// (destroyed by another client): then the program ends with exit code 1, as it
// can never show that window again and its user could not close it. A lost
// connection says so in the program's own words and ends with exit code 1.
void handle_x_errors();

}
