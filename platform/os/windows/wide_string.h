#pragma once

#include <string>
#include <string_view>

namespace win32 {

// The layer speaks UTF-8 and Windows UTF-16: text is converted where it
// crosses, in the Win32 backend and in the layer's own Windows files alike,
// and nowhere else.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}
