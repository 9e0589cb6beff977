#pragma once

#include <string>

namespace e2e {

// FLTK's preference files as FLTK 1.3 writes them: three lines of comment, the
// root group, then each group with its entries, names and values apart by a
// colon and line breaks escaped. `visible_focus` is the option a test can see on
// the screen; the rest must come back as they were.
inline std::string fltk_settings(const char* visible_focus)
{
    return std::string("; FLTK preferences file format 1.0\n"
                       "; vendor: fltk.org\n"
                       "; application: fltk\n"
                       "\n"
                       "[.]\n"
                       "\n"
                       "\n"
                       "[./options]\n"
                       "\n"
                       "VisibleFocus:")
        + visible_focus
        + "\n"
          "ShowTooltips:0\n"
          "ArrowFocus:1\n"
          "\n"
          "[./options/nested]\n"
          "\n"
          "key:3.5\n"
          "\n"
          "[./fluid]\n"
          "\n"
          "recent:/home/user/a.fl\n"
          "note:two\\nlines\n";
}

}
