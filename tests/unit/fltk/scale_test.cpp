// Which whole factor a session's settings ask the backend to scale by.
#include "platform/fltk/scale.h"

#include <climits>

#include <gtest/gtest.h>

#include "tests/unit/label_name.h"

namespace {

struct ScaleCase {
    const char* label;
    const char* gdk_scale; // nullptr: not set
    const char* xft_dpi;   // nullptr: no such resource
    int factor;

    friend void PrintTo(const ScaleCase& row, std::ostream* out) { *out << row.label; }
};

class ScaleFactor : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleFactor, FollowsGdkScaleThenXftDpi)
{
    EXPECT_EQ(fltk::scale_factor(GetParam().gdk_scale, GetParam().xft_dpi), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleFactor,
    testing::Values(
        ScaleCase { "NothingSet", nullptr, nullptr, 1 },
        ScaleCase { "GdkScale2", "2", nullptr, 2 },
        ScaleCase { "GdkScale3", "3", nullptr, 3 },
        ScaleCase { "GdkScaleWinsOverDpi", "1", "192", 1 },
        ScaleCase { "GdkScaleWinsUpward", "2", "96", 2 },
        ScaleCase { "Dpi96", nullptr, "96", 1 },
        ScaleCase { "Dpi144RoundsDown", nullptr, "144", 1 },
        ScaleCase { "Dpi191RoundsDown", nullptr, "191.9", 1 },
        ScaleCase { "Dpi192", nullptr, "192", 2 },
        ScaleCase { "Dpi192WithFraction", nullptr, "192.0", 2 },
        ScaleCase { "Dpi288", nullptr, "288", 3 },
        ScaleCase { "DpiBelowBase", nullptr, "72", 1 },
        // A GDK_SCALE that is no whole number of at least 1 is not a request:
        // the resource decides, as if it were unset.
        ScaleCase { "GdkScaleZero", "0", "192", 2 },
        ScaleCase { "GdkScaleNegative", "-2", "192", 2 },
        ScaleCase { "GdkScaleFraction", "1.5", nullptr, 1 },
        ScaleCase { "GdkScaleWord", "two", "192", 2 },
        ScaleCase { "GdkScaleEmpty", "", "288", 3 },
        ScaleCase { "GdkScaleTrailingText", "2x", nullptr, 1 },
        ScaleCase { "DpiWord", nullptr, "high", 1 },
        ScaleCase { "DpiEmpty", nullptr, "", 1 },
        ScaleCase { "DpiNotANumber", nullptr, "nan", 1 },
        // A window stays within X's 16-bit coordinates, whatever is asked.
        ScaleCase { "GdkScaleHuge", "1000", nullptr, fltk::k_largest_scale },
        ScaleCase { "GdkScaleBeyondLong", "99999999999999999999999", "192", 2 },
        ScaleCase { "DpiHuge", nullptr, "1e9", fltk::k_largest_scale },
        ScaleCase { "DpiInfinite", nullptr, "inf", fltk::k_largest_scale }),
    LabelName());

TEST(Scaled, MultipliesWithinInt)
{
    EXPECT_EQ(fltk::scaled(191, 2), 382);
    EXPECT_EQ(fltk::scaled(-5, 3), -15);
    EXPECT_EQ(fltk::scaled(INT_MAX, 2), INT_MAX);
    EXPECT_EQ(fltk::scaled(INT_MIN, 2), INT_MIN);
}

}
