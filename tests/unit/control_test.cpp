/*
 * Checks that a control's bounds stay valid 32-bit rectangles for any left, top, width and height.
 * Negative sizes become zero, and a far edge is cut at the largest int. Bounds are set whole, one
 * side at a time, and through read_form from a changed form description.
 */
#include "platform/control.h"

#include <gtest/gtest.h>

#include <limits>

#include "label_name.h"
#include "platform/forms/form_reader.h"
#include "platform/forms/form_stream.h"
#include "platform/image.h"
#include "platform/resources/executable_resources.h"
#include "src/unit1.h"

namespace {

constexpr int k_max = std::numeric_limits<int>::max();
constexpr int k_min = std::numeric_limits<int>::min();

struct BoundsCase {
    const char* label;
    int left, top, width, height;
    TRect expected;

    friend void PrintTo(const BoundsCase& row, std::ostream* out) { *out << row.label; }
};

class ControlBounds : public testing::TestWithParam<BoundsCase> {};

// Any 32-bit values a description holds give edges and sizes that are themselves
// 32-bit values: a size is never negative and never takes the far edge past the
// largest coordinate.
TEST_P(ControlBounds, HoldWhateverValuesAreGiven)
{
    const BoundsCase& c = GetParam();
    TImage control;
    control.SetBounds(c.left, c.top, c.width, c.height);
    EXPECT_EQ(control.BoundsRect(), c.expected);
    EXPECT_EQ(control.Width(), c.expected.right - c.expected.left);
    EXPECT_EQ(control.Height(), c.expected.bottom - c.expected.top);
    EXPECT_GE(control.Width(), 0);
    EXPECT_GE(control.Height(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlBounds,
    testing::Values(
        BoundsCase { "Ordinary", 56, 176, 75, 25, { 56, 176, 131, 201 } },
        BoundsCase { "NegativeSizesAreEmpty", 10, 20, -5, k_min, { 10, 20, 10, 20 } },
        BoundsCase { "FarEdgeAtTheLargestCoordinate", k_max, k_max - 1, 10, 10, { k_max, k_max - 1, k_max, k_max } },
        BoundsCase { "SizeCutAtTheLargestCoordinate", 2'000'000'000, 0, 2'000'000'000, k_max, { 2'000'000'000, 0, k_max, k_max } },
        BoundsCase { "LargestSizeFromTheSmallestCoordinate", k_min, k_min, k_max, k_max, { k_min, k_min, -1, -1 } }),
    LabelName());

TEST(ControlBounds, EachSideSetAloneKeepsTheOthers)
{
    TImage control;
    control.SetBounds(1, 2, 3, 4);
    control.SetLeft(k_max);
    EXPECT_EQ(control.BoundsRect(), (TRect { k_max, 2, k_max, 6 }));
    control.SetWidth(10); // still no room past the largest coordinate
    EXPECT_EQ(control.Width(), 0);
    // After SetWidth the right edge is −7 + 10 = 3. SetHeight(-1) leaves zero height, so SetTop
    // puts both top and bottom at −9.
    control.SetLeft(-7);
    control.SetWidth(10);
    control.SetHeight(-1);
    control.SetTop(-9);
    EXPECT_EQ(control.BoundsRect(), (TRect { -7, -9, 3, -9 }));
}

TEST(ControlBounds, ADescriptionWithExtremeValuesReads)
{
    TFormNode root = read_form_stream(find_executable_resource("RCDATA", "TFORM1")->Bytes());
    // The button's Left, then its Width, as a hostile description might hold them.
    root.children[1].properties[0].value = TFormValue::of_integer(k_max);
    root.children[1].properties[3].value = TFormValue::of_integer(10);
    root.properties[0].value = TFormValue::of_integer(k_min);
    root.properties[3].value = TFormValue::of_integer(k_max);
    TForm1 form;
    read_form(form, root);
    // read_form applies the same cutting: a left of k_max with width 10 ends at k_max.
    EXPECT_EQ(form.Button1->BoundsRect(), (TRect { k_max, 176, k_max, 201 }));
    EXPECT_EQ(form.BoundsRect().left, k_min);
}

}
