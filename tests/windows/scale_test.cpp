#include <climits>
#include <utility>

#include <gtest/gtest.h>

#include "platform/win32/scale.h"

namespace {

constexpr int k_densities[] = { 96, 120, 144, 168, 192, 240, 288 };

// The window system's own rounding is the reference: MulDiv, half away from zero.
TEST(Scale, LaysOutAsMulDivRoundsAtEveryDensity)
{
    constexpr int values[] = { -481, -200, -3, -2, -1, 0, 1, 2, 3, 5, 56, 75, 131, 142, 176, 191, 201, 218, 228, 480, 100'003,
        INT_MAX / 8 };
    for (const int dpi : k_densities)
        for (const int value : values)
            EXPECT_EQ(win32::Scale(dpi).Layout(value), MulDiv(value, dpi, 96)) << value << " at " << dpi << " dpi";
}

// Where MulDiv gives -1 for a result beyond int, the layout holds the far edge at the largest coordinate.
TEST(Scale, HoldsTheLayoutWithinInt)
{
    EXPECT_EQ(win32::Scale(120).Layout(INT_MAX), INT_MAX);
    EXPECT_EQ(win32::Scale(288).Layout(INT_MAX / 2), INT_MAX);
    EXPECT_EQ(win32::Scale(120).Layout(INT_MIN), INT_MIN);
}

TEST(Scale, DrawsPicturesInBlocksOfTheDensityRoundedDown)
{
    constexpr std::pair<int, int> cases[] = { { 96, 1 }, { 120, 1 }, { 144, 1 }, { 168, 1 }, { 191, 1 }, { 192, 2 }, { 240, 2 },
        { 264, 2 }, { 287, 2 }, { 288, 3 }, { 768, 8 } };
    for (const auto& [dpi, factor] : cases)
        EXPECT_EQ(win32::Scale(dpi).PictureFactor(), factor) << dpi << " dpi";
}

// Below the layer's own density nothing shrinks; above eight times it nothing grows further.
TEST(Scale, KeepsTheDensityWithinOneToEightTimesTheLayers)
{
    EXPECT_EQ(win32::Scale(72).Dpi(), 96);
    EXPECT_EQ(win32::Scale(0).Layout(191), 191);
    EXPECT_EQ(win32::Scale(9600).Dpi(), 768);
    EXPECT_EQ(win32::Scale(9600).PictureFactor(), 8);
}

}
