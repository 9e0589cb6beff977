#pragma once

#include <string>
#include <string_view>

namespace fltk {

// FLTK gives '&' (a shortcut) and '@' (a symbol) a meaning in labels; doubled,
// each is drawn as itself, so a caption shows exactly as stored.
std::string literal_label(std::string_view caption);

}
