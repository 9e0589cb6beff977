#include <cstdlib>
#include <string>

#include "window_layout.h"

namespace e2e::windows {
namespace {

// On a screen of 120, 144 or 192 dpi the window and its controls are at the
// exact ratio dpi / 96: the fixture has found the client area of that size
// and the button alone at its bounds. The picture keeps whole blocks.
class DisplayScale : public ProgramOnWine, public testing::WithParamInterface<int> {
protected:
    DisplayScale()
        : ProgramOnWine(RESOURCE_EXE, GetParam())
    {
    }

    int dpi() const { return GetParam(); }
};

TEST_P(DisplayScale, LaysOutAtTheExactRatioWithTheLabelWholeAndThePictureInWholeBlocks)
{
    const SeenLayout seen = seen_layout({}, m_server.display_name());
    EXPECT_EQ(seen.frame.x, at_dpi(480, dpi()));
    EXPECT_EQ(seen.frame.y, at_dpi(218, dpi()));
    EXPECT_EQ(seen.child("Button"), m_layout.button);
    EXPECT_EQ(seen.child("ResourceImage"), at_dpi(Rect { 0, 0, 176, 154 }, dpi()));

    // The label in the system's message font at this density, whole inside
    // the face: its ink from the capital's top to the descender's foot is
    // most of the font's height (at 96 dpi's font it would be two thirds of
    // that at 144 dpi, half at 192).
    const int margin = at_dpi(k_face_margin, dpi());
    const Rect ink = label_ink(m_start, m_layout.button, margin);
    expect_label_inside(ink, m_layout.button, margin);
    const int font_height = std::abs(seen.message_font_height);
    EXPECT_GE(ink.height, font_height * 3 / 4) << "the label is smaller than the font of " << font_height << " px";
    EXPECT_LE(ink.height, font_height + 1) << "the label is larger than the font of " << font_height << " px";

    ASSERT_NO_FATAL_FAILURE(press_and_expect_exact_picture());
    EXPECT_EQ(seen_layout({}, m_server.display_name()).child("ResourceImage"), image_bounds_at_dpi(dpi()))
        << "the image does not hold the picture's 142 × 128 at the layout's ratio";
}

INSTANTIATE_TEST_SUITE_P(Dpi, DisplayScale, testing::Values(120, 144, 192),
    [](const testing::TestParamInfo<int>& dpi) { return std::to_string(dpi.param); });

}
}
