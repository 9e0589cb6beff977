/*
 * Takes the executable's full path, drops the directory and the extension, and returns the name as
 * UTF-8.
 */
#include "platform/os/program_name.h"

#include <array>
#include <string_view>

#include <windows.h>

#include "platform/os/windows/wide_string.h"

std::string program_name()
{
    std::array<wchar_t, MAX_PATH> path {};
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring_view name(path.data(), length);
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    name = name.substr(name.find_last_of(L"\\/") + 1);
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring_view::npos && dot > 0)
        name = name.substr(0, dot);
    return win32::narrow(name);
}
