#pragma once

#include <array>

#include "platform/form.h"

class Fl_Window;

namespace fltk {

// _MOTIF_WM_HINTS as X window managers read it: flags, functions,
// decorations, input mode, status. Functions and decorations are listed
// one by one (never "all but"), so that each says what the frame has.
using MotifHints = std::array<long, 5>;
MotifHints motif_hints(const TFormFrame& frame) noexcept;

// Sets what a window manager reads only as it maps a window, and FLTK does
// not set: the window's type for a tool window or a dialog, and its state
// (maximised, kept off the taskbar). It is set on the X window that show()
// makes while this lives, before that window is mapped.
class FramePropertiesOnCreation {
public:
    FramePropertiesOnCreation(const Fl_Window& window, const TFormFrame& frame, bool maximised);
    ~FramePropertiesOnCreation();
    FramePropertiesOnCreation(const FramePropertiesOnCreation&) = delete;
    FramePropertiesOnCreation& operator=(const FramePropertiesOnCreation&) = delete;

private:
    bool m_watching = false;
};

// The frame's boxes and borders on a shown window. FLTK writes the hints of
// a resizable or fixed frame as it maps the window, and again when its size
// range changes; these, written after, tell the window manager which boxes
// go, which it reads again on any change. The default frame needs none.
void set_frame_hints(const Fl_Window& window, const TFormFrame& frame);

}
