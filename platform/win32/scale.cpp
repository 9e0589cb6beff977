#include "scale.h"

#include "handles.h"

namespace win32 {

int system_dpi() noexcept
{
    const ScreenDc screen;
    return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

namespace {

// A function of user32 that systems before Windows 10 lack, looked up rather
// than imported so that the program still starts on them; nullptr where it is missing.
template<typename Function>
Function* user32_function(const char* name) noexcept
{
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    // Through the generic function type, which a cast to any other does not warn about.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(found));
}

}

int window_dpi(HWND window) noexcept
{
    const auto get_dpi_for_window = user32_function<UINT WINAPI(HWND)>("GetDpiForWindow");
    const UINT dpi = get_dpi_for_window ? get_dpi_for_window(window) : 0;
    return dpi ? static_cast<int>(dpi) : system_dpi();
}

void adjust_window_rect(RECT& rect, DWORD style, DWORD extended_style, int dpi) noexcept
{
    const auto adjust_for_dpi = user32_function<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    if (!adjust_for_dpi || !adjust_for_dpi(&rect, style, FALSE, extended_style, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&rect, style, FALSE, extended_style);
}

}
