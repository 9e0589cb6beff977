/*
 * Measures text in a font and, when it overflows its room, makes a smaller font of the same face:
 * a first height in proportion to the overflow, then one pixel smaller at a time until the text
 * fits.
 */
#include "label_font.h"

#include <algorithm>
#include <cstdlib>

namespace win32 {

namespace {

bool fits(HFONT font, std::wstring_view text, SIZE room) noexcept
{
    const SIZE size = text_extent(font, text);
    return size.cx <= room.cx && size.cy <= room.cy;
}

}

SIZE text_extent(HFONT font, std::wstring_view text) noexcept
{
    const MemoryDc dc;
    // A null font is measured as the system font; the previous object is put back before the DC is
    // deleted.
    const HGDIOBJ previous = SelectObject(dc.get(), font ? font : GetStockObject(SYSTEM_FONT));
    SIZE size {};
    GetTextExtentPoint32W(dc.get(), text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc.get(), previous);
    return size;
}

UniqueFont font_to_fit(HFONT font, std::wstring_view text, SIZE room)
{
    if (!font || fits(font, text, room))
        return {};
    LOGFONTW face {};
    if (!GetObjectW(font, sizeof face, &face) || face.lfHeight == 0)
        return {};
    // The height in proportion to the room first, then a pixel less at a
    // time: widths do not scale exactly with the height.
    const SIZE size = text_extent(font, text);
    const int height = std::abs(face.lfHeight);
    const int sign = face.lfHeight < 0 ? -1 : 1;
    // Example: height 16 and text 200 wide in a room 150 wide: MulDiv gives 12, tried first; if it
    // is still too wide, 11, 10 and so on down to 1, which is returned even if it overflows.
    int tried = height;
    if (size.cx > room.cx)
        tried = MulDiv(tried, room.cx, size.cx);
    if (size.cy > room.cy)
        tried = std::min(tried, MulDiv(height, room.cy, size.cy));
    for (tried = std::min(tried, height - 1); tried >= 1; --tried) {
        face.lfHeight = sign * tried;
        UniqueFont smaller(CreateFontIndirectW(&face));
        if (!smaller)
            return {};
        if (fits(smaller.get(), text, room) || tried == 1)
            return smaller;
    }
    return {};
}

}
