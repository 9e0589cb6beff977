#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <windows.h>

// The test programs print what they find as UTF-8 lines, which the Linux test
// that runs them reads from their standard output.
inline std::string utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

inline void print_line(const std::string& line)
{
    (void)std::fwrite(line.data(), 1, line.size(), stdout);
    (void)std::fputc('\n', stdout);
    (void)std::fflush(stdout);
}

inline std::wstring window_text(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline std::wstring class_name(HWND window)
{
    wchar_t name[256] {};
    return { name, static_cast<std::size_t>(GetClassNameW(window, name, 256)) };
}

// The program's main window: the one top-level window of the form's class.
inline HWND find_form()
{
    return FindWindowW(L"ResourceForm", nullptr);
}
