#include <windows.h>

#include "handles.h"
#include "platform/os/windows/wide_string.h"
#include "platform/window_system.h"

namespace win32 {

namespace {

// A message box's buttons say Yes and No; the choice here is to go on or to
// end the program, so they are named for that while the box opens. Any other
// window activated meanwhile has no such buttons and is left alone.
LRESULT CALLBACK name_choices(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wparam);
        if (GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO)) {
            SetDlgItemTextW(box, IDYES, L"&Continue");
            SetDlgItemTextW(box, IDNO, L"&Quit");
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Modal to the window the user is working in, or to the whole program before there is one.
UINT modality(HWND owner) noexcept
{
    return owner ? MB_APPLMODAL : MB_TASKMODAL;
}

}

}

// No close box: the user chooses. Enter takes the first choice, going on.
TErrorChoice window_system::show_error_dialog(std::string_view title, std::string_view message)
{
    const HWND owner = GetActiveWindow();
    const win32::UniqueHook hook(SetWindowsHookExW(WH_CBT, win32::name_choices, nullptr, GetCurrentThreadId()));
    const int choice = MessageBoxW(owner, win32::widen(message).c_str(), win32::widen(title).c_str(),
        MB_YESNO | MB_ICONERROR | MB_DEFBUTTON1 | win32::modality(owner));
    return choice == IDNO ? TErrorChoice::Quit : TErrorChoice::Continue;
}

void window_system::show_fatal_error(std::string_view title, std::string_view message)
{
    const HWND owner = GetActiveWindow();
    MessageBoxW(owner, win32::widen(message).c_str(), win32::widen(title).c_str(), MB_OK | MB_ICONERROR | win32::modality(owner));
}
