// Which image of an icon the window's WM_HINTS icon is made from.
#include "platform/fltk/hints_icon_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/icon_group.h"
#include "tests/unit/label_name.h"

namespace {

// One table row: the candidate images and the index the choice must land on.
struct ChoiceCase {
    const char* label;
    std::vector<TIconImage> images; // only their sizes count
    int chosen;                     // the index of the one chosen, -1 for none

    friend void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.label; }
};

class HintsIconImage : public testing::TestWithParam<ChoiceCase> {};

// The result is compared by address, so hints_icon_image must return a pointer into the given
// vector itself.
TEST_P(HintsIconImage, IsTheSquareOneNearest48TheLargerOfTwoAsNear)
{
    const std::vector<TIconImage>& images = GetParam().images;
    const TIconImage* chosen = fltk::hints_icon_image(images);
    if (GetParam().chosen < 0) {
        EXPECT_EQ(chosen, nullptr);
        return;
    }
    EXPECT_EQ(chosen, &images[static_cast<std::size_t>(GetParam().chosen)]);
}

// Only the width and height are set; the other two members are left empty.
TIconImage sized(int width, int height)
{
    return { width, height, {}, {} };
}

// In NearerLargerOverFartherSmaller, 16 is 32 px from 48, 256 is 208 and 60 is 12, so index 2
// wins; in OnlySquareOnes, 48 by 32 is skipped as not square, which leaves 16 by 16.
INSTANTIATE_TEST_SUITE_P(Cases, HintsIconImage,
    testing::Values(ChoiceCase { "TheProgramsSizes", { sized(256, 256), sized(128, 128), sized(64, 64), sized(48, 48), sized(32, 32), sized(16, 16) }, 3 },
        // 32 and 64 px are both 16 px from 48, in either order.
        ChoiceCase { "LargerOfTwoAsNear", { sized(32, 32), sized(64, 64) }, 1 },
        ChoiceCase { "LargerOfTwoAsNearListedFirst", { sized(64, 64), sized(32, 32) }, 0 },
        ChoiceCase { "NearerSmallerOverFartherLarger", { sized(40, 40), sized(64, 64) }, 0 },
        ChoiceCase { "NearerLargerOverFartherSmaller", { sized(16, 16), sized(256, 256), sized(60, 60) }, 2 },
        ChoiceCase { "OnlySquareOnes", { sized(48, 32), sized(16, 16), sized(32, 48) }, 1 },
        ChoiceCase { "NoSquareOne", { sized(48, 32), sized(32, 48) }, -1 },
        ChoiceCase { "NoImages", {}, -1 }),
    LabelName());

}
