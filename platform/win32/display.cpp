#include "display.h"

#include <string>

#include <commctrl.h>

#include "handles.h"
#include "platform/exception.h"
#include "platform/os/windows/wide_string.h"
#include "platform/window_system.h"

namespace win32 {

HINSTANCE instance() noexcept
{
    return GetModuleHandleW(nullptr);
}

UniqueFont make_message_font(int dpi, int system_dpi)
{
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    LOGFONTW& font = metrics.lfMessageFont;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)
        && !GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font))
        return {};
    font.lfHeight = MulDiv(font.lfHeight, dpi, system_dpi);
    return UniqueFont(CreateFontIndirectW(&font));
}

void register_window_class(const wchar_t* name, WNDPROC procedure, HICON large, HICON small_icon)
{
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    if (GetClassInfoExW(instance(), name, &window_class))
        return;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance();
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    window_class.lpszClassName = name;
    window_class.hIcon = large;
    window_class.hIconSm = small_icon;
    if (!RegisterClassExW(&window_class))
        throw_last_error("Cannot register a window class");
}

void throw_last_error(std::string_view what)
{
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring description(text, length);
    LocalFree(text);
    while (!description.empty() && (description.back() == L'\n' || description.back() == L'\r' || description.back() == L' '))
        description.pop_back();
    throw Exception(std::string(what) + ": " + (description.empty() ? "error " + std::to_string(error) : narrow(description)));
}

}

// The manifest asks for version 6 of the common controls, so that BUTTON is
// the themed one; initialising them loads that version.
void window_system::initialize()
{
    INITCOMMONCONTROLSEX controls { sizeof controls, ICC_STANDARD_CLASSES };
    if (!InitCommonControlsEx(&controls))
        win32::throw_last_error("Cannot initialise the common controls");
}

// One message, taken as a dialog takes it: IsDialogMessageW gives Tab, Space,
// Enter and Escape their meaning in the form the message is for.
// A quit message ends the run.
bool window_system::wait_for_events()
{
    MSG message {};
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0)
        return false;
    if (got == -1)
        win32::throw_last_error("Cannot read the next message");
    const HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && IsDialogMessageW(root, &message))
        return true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

// A message sent from another thread or process is dispatched inside
// GetMessageW, which then goes on waiting for a posted one: WM_QUIT is one,
// and it also ends any modal loop in progress, as the program is ending.
void window_system::wake() noexcept
{
    PostQuitMessage(0);
}
