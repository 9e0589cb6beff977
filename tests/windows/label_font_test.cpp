#include <string_view>

#include <gtest/gtest.h>

#include "platform/win32/label_font.h"

namespace {

constexpr std::wstring_view k_caption = L"\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c";
// The room a 75 × 25 button leaves its label at 96 dpi.
constexpr SIZE k_room { 67, 19 };

win32::UniqueFont font_of_height(int height)
{
    LOGFONTW face {};
    face.lfHeight = height;
    face.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(face.lfFaceName, L"Tahoma");
    return win32::UniqueFont(CreateFontIndirectW(&face));
}

TEST(LabelFont, KeepsAFontThatFits)
{
    const win32::UniqueFont font = font_of_height(-11);
    ASSERT_TRUE(font);
    ASSERT_LE(win32::text_extent(font.get(), k_caption).cx, k_room.cx) << "the case needs a font that fits";
    EXPECT_FALSE(win32::font_to_fit(font.get(), k_caption, k_room));
}

// At the edge: a caption exactly as large as its room keeps its font; a pixel
// less room, across or down, and it no longer fits.
TEST(LabelFont, FitsARoomExactlyItsSizeAndNoSmaller)
{
    const win32::UniqueFont font = font_of_height(-11);
    ASSERT_TRUE(font);
    const SIZE size = win32::text_extent(font.get(), k_caption);
    ASSERT_GT(size.cx, 1);
    ASSERT_GT(size.cy, 1);
    EXPECT_FALSE(win32::font_to_fit(font.get(), k_caption, size)) << "a caption exactly as large as its room";
    for (const SIZE room : { SIZE { size.cx - 1, size.cy }, SIZE { size.cx, size.cy - 1 } }) {
        const win32::UniqueFont fitted = win32::font_to_fit(font.get(), k_caption, room);
        ASSERT_TRUE(fitted) << "a room of " << room.cx << " x " << room.cy << " for a caption of " << size.cx << " x " << size.cy;
        const SIZE after = win32::text_extent(fitted.get(), k_caption);
        EXPECT_LE(after.cx, room.cx);
        EXPECT_LE(after.cy, room.cy);
    }
}

// A font wider than the face, as a larger text setting makes it: the label
// gets the same face smaller, whole inside the room, not needlessly small.
class FontTooLarge : public testing::TestWithParam<int> {};

TEST_P(FontTooLarge, IsMadeSmallerUntilTheLabelFits)
{
    const win32::UniqueFont font = font_of_height(GetParam());
    ASSERT_TRUE(font);
    const SIZE before = win32::text_extent(font.get(), k_caption);
    ASSERT_TRUE(before.cx > k_room.cx || before.cy > k_room.cy) << "the case needs a font that does not fit";
    const win32::UniqueFont fitted = win32::font_to_fit(font.get(), k_caption, k_room);
    ASSERT_TRUE(fitted);
    const SIZE after = win32::text_extent(fitted.get(), k_caption);
    EXPECT_LE(after.cx, k_room.cx);
    EXPECT_LE(after.cy, k_room.cy);
    EXPECT_GE(after.cx, k_room.cx * 2 / 3) << "smaller than it needs to be";
    LOGFONTW face {};
    ASSERT_TRUE(GetObjectW(fitted.get(), sizeof face, &face));
    EXPECT_LT(face.lfHeight, 0) << "no longer a character height, as the font was given";
}

INSTANTIATE_TEST_SUITE_P(Heights, FontTooLarge, testing::Values(-17, -30, -60, -120));

}
