#pragma once

#include <string_view>

#include <windows.h>

#include "handles.h"

namespace win32 {

// The program's module, whose classes and resources the windows use.
HINSTANCE instance() noexcept;

// The font the system uses in message boxes, which its dialogs' controls use
// too, at `dpi`: the system gives it at its own density, `system_dpi`, and a
// window on a monitor of another density has it in proportion. None when it
// cannot be made.
UniqueFont make_message_font(int dpi, int system_dpi);

// Registers a class of the program's windows, with the arrow cursor, the
// dialog's background and the icons given (none by default), unless it is
// registered already. The icons must last as long as the class.
void register_window_class(const wchar_t* name, WNDPROC procedure, HICON large = nullptr, HICON small_icon = nullptr);

// The peer a window procedure serves: it comes with the creation parameters
// and is kept in GWLP_USERDATA from WM_NCCREATE, the first message, until
// WM_NCDESTROY, the last.
template<typename Peer>
Peer* window_peer(HWND window, UINT message, LPARAM lparam) noexcept
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams));
    auto* peer = reinterpret_cast<Peer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return peer;
}

// Raises Exception with `what` and the system's description of GetLastError().
[[noreturn]] void throw_last_error(std::string_view what);

}
