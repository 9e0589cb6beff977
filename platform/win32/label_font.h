#pragma once

#include <string_view>

#include <windows.h>

#include "handles.h"

namespace win32 {

// The size `text` takes on one line in `font`.
SIZE text_extent(HFONT font, std::wstring_view text) noexcept;

// A label must be read whole. When `text` in `font` is larger than `room`,
// the same face made smaller until it fits; none when `font` fits already
// (or no smaller one can be made). A font too wide for its control, as a
// user's larger text setting can make, shrinks the label, never the layout,
// which is the program's.
UniqueFont font_to_fit(HFONT font, std::wstring_view text, SIZE room);

}
