#pragma once

#include <string_view>

#include <windows.h>

namespace win32 {

// The program's module, whose classes and resources the windows use.
HINSTANCE instance() noexcept;

// The font the system uses in message boxes, which its dialogs' controls use
// too; made once and kept for the program's life.
HFONT message_font();

// Registers a class of the program's windows, with the arrow cursor and the
// dialog's background, unless it is registered already.
void register_window_class(const wchar_t* name, WNDPROC procedure);

// Raises Exception with `what` and the system's description of GetLastError().
[[noreturn]] void throw_last_error(std::string_view what);

}
