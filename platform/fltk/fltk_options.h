#pragma once

#include <array>
#include <cstddef>

class Fl_Preferences;

namespace fltk {

// FLTK's global options (arrow focus, visible focus, text drag and drop,
// tooltips, GTK file dialogs), indexed by Fl::Fl_Option, each as FLTK stores it.
inline constexpr std::size_t k_option_count = 5;
using OptionValues = std::array<unsigned char, k_option_count>;

// The options as FLTK 1.3 finds them in its two preference files: the
// system-wide file's value, or FLTK's default where it has none, overridden by
// any value of zero or more in the user's file. Nothing is created or marked
// changed, so neither file is written back when its root goes. A file that is
// not read is nullptr.
OptionValues read_options(Fl_Preferences* system, Fl_Preferences* user);

// Reads the system-wide and the user's files and gives FLTK the result as the
// options it has read, before anything asks FLTK for one: FLTK's own reader
// rewrites both files on every first read (see the source file). Only small
// regular files are read (settings_file.h).
void load_options();

}
