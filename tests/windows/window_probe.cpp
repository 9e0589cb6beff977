// Says what the window system knows of the program's window, for the tests
// that see it from outside as X windows, and does what a user does to it
// through the window system:
//
//   window_probe geometry      the caption, the frame and the client area on the
//                              screen, the focused control, the screen's DPI, and
//                              whether the window is hidden, normal, iconic or zoomed
//   window_probe resize W H    gives the frame the size W × H, as dragging its edge does
//   window_probe dialog        the text and the buttons of the program's message
//                              box: the form's, or any when there is no form
//   window_probe first-show    shows a window of its own as a bare Win32 program
//                              shows its first, and exits with the state it then
//                              has: 10 normal, 11 iconic, 12 zoomed
//
// Exits with 1 when there is no such window.
#include <string>
#include <vector>

#include "console_text.h"

namespace {

constexpr int k_normal = 10;
constexpr int k_iconic = 11;
constexpr int k_zoomed = 12;

std::string rect_line(const char* what, const RECT& rect)
{
    return std::string(what) + " " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " "
        + std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top);
}

int geometry(HWND form)
{
    print_line("caption " + utf8(window_text(form)));
    RECT frame {};
    GetWindowRect(form, &frame);
    print_line(rect_line("frame", frame));
    RECT client {};
    GetClientRect(form, &client);
    MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&client), 2);
    print_line(rect_line("client", client));
    GUITHREADINFO thread {};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &thread);
    const HWND focus = thread.hwndFocus;
    print_line("focus " + (focus ? utf8(class_name(focus)) + " " + utf8(window_text(focus)) : std::string("none")));
    const HDC screen = GetDC(nullptr);
    print_line("dpi " + std::to_string(GetDeviceCaps(screen, LOGPIXELSY)));
    print_line(std::string("state ") + (!IsWindowVisible(form) ? "hidden" : IsIconic(form) ? "iconic"
                       : IsZoomed(form)                                                    ? "zoomed"
                                                                                           : "normal"));
    ReleaseDC(nullptr, screen);
    return 0;
}

int resize(HWND form, int width, int height)
{
    return SetWindowPos(form, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) ? 0 : 1;
}

BOOL CALLBACK find_message_box(HWND window, LPARAM found)
{
    if (IsWindowVisible(window) && class_name(window) == L"#32770") {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK print_control(HWND control, LPARAM)
{
    const std::wstring kind = class_name(control);
    if (_wcsicmp(kind.c_str(), L"Button") == 0)
        print_line("button " + utf8(window_text(control)));
    else if (_wcsicmp(kind.c_str(), L"Static") == 0 && GetWindowTextLengthW(control) > 0)
        print_line("text " + utf8(window_text(control)));
    return TRUE;
}

int dialog(HWND form)
{
    HWND box = nullptr;
    if (form)
        EnumThreadWindows(GetWindowThreadProcessId(form, nullptr), find_message_box, reinterpret_cast<LPARAM>(&box));
    else
        box = FindWindowW(L"#32770", nullptr);
    if (!box)
        return 1;
    print_line("title " + utf8(window_text(box)));
    const HWND owner = GetWindow(box, GW_OWNER);
    print_line(std::string("owner ") + (!owner ? "none" : owner == form ? "form"
                                                                        : "other"));
    EnumChildWindows(box, print_control, 0);
    return 0;
}

// A bare program shows its first window with the nCmdShow its WinMain is
// given, which the C runtime takes from the launcher's STARTUPINFO, else
// SW_SHOWDEFAULT. Its state is the exit code: start, which runs this in a
// console of its own, passes that on and not the output.
int first_show()
{
    constexpr wchar_t k_class[] = L"WindowProbeFirstShow";
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = k_class;
    if (!RegisterClassExW(&window_class))
        return 1;
    const HWND window = CreateWindowExW(0, k_class, L"First show", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 191,
        228, nullptr, nullptr, window_class.hInstance, nullptr);
    if (!window)
        return 1;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    ShowWindow(window, startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : SW_SHOWDEFAULT);
    const int state = IsIconic(window) ? k_iconic : IsZoomed(window) ? k_zoomed
                                                                     : k_normal;
    DestroyWindow(window);
    return state;
}

}

int main(int argc, char** argv)
{
    // Coordinates as the screen has them, not as an unaware program is told.
    SetProcessDPIAware();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const HWND form = find_form();
    if (arguments.empty())
        return 1;
    if (arguments[0] == "dialog")
        return dialog(form);
    if (arguments[0] == "first-show")
        return first_show();
    if (!form)
        return 1;
    if (arguments[0] == "geometry")
        return geometry(form);
    if (arguments[0] == "resize" && arguments.size() == 3)
        return resize(form, std::stoi(arguments[1]), std::stoi(arguments[2]));
    return 1;
}
