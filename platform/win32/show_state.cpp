/*
 * Picks the ShowWindow command for a form, letting a launcher's minimised or maximised request
 * override the stored state, and reads that request from the startup info only once per process.
 */
#include "show_state.h"

#include <utility>

namespace win32 {

int show_command(TWindowState state, std::optional<int> launcher) noexcept
{
    if (launcher) {
        switch (*launcher) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
        case SW_SHOWMAXIMIZED:
            return *launcher;
        default:
            break;
        }
    }
    switch (state) {
    case TWindowState::wsMinimized:
        return SW_SHOWMINIMIZED;
    case TWindowState::wsMaximized:
        return SW_SHOWMAXIMIZED;
    case TWindowState::wsNormal:
        break;
    }
    return SW_SHOWNORMAL;
}

std::optional<int> take_launcher_show_command() noexcept
{
    // Once a process, as the launcher's word is for the first window only.
    static bool taken = false;
    // The flag is set before the read, so even a launcher that asked nothing uses up the one read.
    if (std::exchange(taken, true))
        return std::nullopt;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if (!(startup.dwFlags & STARTF_USESHOWWINDOW))
        return std::nullopt;
    return startup.wShowWindow;
}

}
