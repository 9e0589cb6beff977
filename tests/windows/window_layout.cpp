// Says how the program's window is laid out, as the window system has it, and
// moves it to a monitor of another density as the system does:
//
//   window_layout                        the layout as it is
//   window_layout dpi-changed D L T W H  first WM_DPICHANGED for D dpi with the
//                                        suggested frame L, T, W × H
//
// Lines: "frame" and "client" (on the screen), one "child" per child window
// (its class and its rectangle in the client area), the system's
// "message-font" height. (The program's font and icons are handles of its own
// process, which another cannot read: the tests see them drawn, through X.)
// Exits with 1 when there is no such window.
#include <string>
#include <vector>

#include "console_text.h"

namespace {

std::string rect_text(const RECT& rect)
{
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) + " "
        + std::to_string(rect.bottom - rect.top);
}

struct Children {
    HWND form;
    std::vector<HWND> windows;
};

BOOL CALLBACK collect(HWND child, LPARAM found)
{
    auto& children = *reinterpret_cast<Children*>(found);
    if (GetParent(child) == children.form)
        children.windows.push_back(child);
    return TRUE;
}

void print_layout(HWND form)
{
    RECT frame {};
    GetWindowRect(form, &frame);
    print_line("frame " + rect_text(frame));
    RECT client {};
    GetClientRect(form, &client);
    MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&client), 2);
    print_line("client " + rect_text(client));
    Children children { form, {} };
    EnumChildWindows(form, collect, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children.windows) {
        RECT rect {};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
        print_line("child " + utf8(class_name(child)) + " " + rect_text(rect));
    }
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    print_line("message-font " + std::to_string(metrics.lfMessageFont.lfHeight));
}

// WM_DPICHANGED as the system sends it. Its RECT is not copied across
// processes with the message, so it is written into the program's memory and
// the message carries that address.
bool send_dpi_changed(HWND form, WORD dpi, const RECT& suggested)
{
    // WM_DPICHANGED, which the headers declare only for newer systems than the
    // oldest the program starts on.
    constexpr UINT k_dpi_changed = 0x02E0;
    DWORD id = 0;
    GetWindowThreadProcessId(form, &id);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, id);
    if (!process) {
        print_line("cannot open the program's process");
        return false;
    }
    void* rect = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    DWORD_PTR result = 0;
    const bool sent = rect && WriteProcessMemory(process, rect, &suggested, sizeof suggested, nullptr)
        && SendMessageTimeoutW(form, k_dpi_changed, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(rect), SMTO_NORMAL, 10000, &result);
    if (!sent)
        print_line("WM_DPICHANGED was not delivered");
    if (rect)
        VirtualFreeEx(process, rect, 0, MEM_RELEASE);
    CloseHandle(process);
    return sent;
}

}

int main(int argc, char** argv)
{
    // Coordinates as the screen has them, not as an unaware program is told.
    SetProcessDPIAware();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const HWND form = find_form();
    if (!form)
        return 1;
    if (arguments.size() == 6 && arguments[0] == "dpi-changed") {
        const auto dpi = static_cast<WORD>(std::stoi(arguments[1]));
        const int left = std::stoi(arguments[2]);
        const int top = std::stoi(arguments[3]);
        const RECT suggested { left, top, left + std::stoi(arguments[4]), top + std::stoi(arguments[5]) };
        if (!send_dpi_changed(form, dpi, suggested))
            return 1;
    } else if (!arguments.empty()) {
        return 2;
    }
    print_layout(form);
    return 0;
}
