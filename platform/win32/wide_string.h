#pragma once

#include <string>
#include <string_view>

namespace win32 {

// The layer speaks UTF-8 and the window system UTF-16: text is converted where
// it crosses, and nowhere else.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}
