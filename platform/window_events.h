#pragma once

#include "form.h"

class TButton;
class TCanvas;
class TControl;

// The seam's other half: what a backend tells the layer. A backend calls only
// these, never the layer's classes or the process's application directly.
// Each reaches the application of the form concerned (its owner when that is
// one, else the process's), and runs as an event handler: what escapes goes
// to that application's OnException or error dialog, so that nothing unwinds
// into the window system. tests/seam/ drives the layer through the same calls.
namespace window_events {

// The user pressed the button: a click, Space or Enter on it, a screen reader's action.
void button_pressed(TButton& button) noexcept;

// The window system asks to close the form's window (its close box, the window
// manager's request): the main form ends its application, another hides.
void close_requested(TForm& form) noexcept;

// Enter or Escape reached the form with no control taking it: it presses the
// form's default or cancel button. False when there is no such button. Escape
// never closes the form.
bool dialog_key(TForm& form, TDialogKey key) noexcept;

// The control is to paint itself on the canvas, which the window system
// provides for the repaint in progress.
void paint(TControl& control, TCanvas& canvas) noexcept;

// The user's session ends, as told to the form's window: its application ends
// whichever form that is.
void session_ending(TForm& form) noexcept;

// Whether the form is its application's main form, the one a launcher's
// request for the first window's state is for.
bool is_main_form(const TForm& form) noexcept;

// The window system resized the form's client area, in the layer's pixels: the
// form takes that size, which its window has already, and lays its controls
// out again by their anchors.
void client_resized(TForm& form, int width, int height) noexcept;

}
