/*
 * Checks how anchored_bounds moves and sizes a control's rectangle when the parent area changes
 * from its designed size. The table traces one button through growth, shrinkage, centring and
 * clamping at the largest int. The last tests drive TImage through ParentResized to show that
 * layouts start from the control's set place.
 */
#include "platform/anchors.h"

#include <gtest/gtest.h>

#include <limits>

#include "label_name.h"
#include "platform/image.h"

namespace {

constexpr int k_max = std::numeric_limits<int>::max();

// The program's button, 75 × 25 at 56, 176, in its 191 × 228 client area.
constexpr TRect k_button { 56, 176, 131, 201 };
// The client area the bounds were designed in; each case's target size is measured against it.
constexpr AreaSize k_designed { 191, 228 };

struct AnchorCase {
    const char* label;
    TRect bounds;
    TAnchors anchors;
    AreaSize to;
    TRect expected;

    friend void PrintTo(const AnchorCase& row, std::ostream* out) { *out << row.label; }
};

class AnchoredBounds : public testing::TestWithParam<AnchorCase> {};

TEST_P(AnchoredBounds, FollowTheSidesTheControlIsAnchoredTo)
{
    const AnchorCase& c = GetParam();
    EXPECT_EQ(anchored_bounds(c.bounds, c.anchors, k_designed, c.to), c.expected);
}

// With 100 more each way, a right anchor moves the button from 56 to 156, and anchors on both
// sides keep 56 and stretch the right edge from 131 to 231. Shrinking by 100 carries the
// bottom-right-anchored corner to -44, 76.
INSTANTIATE_TEST_SUITE_P(Cases, AnchoredBounds,
    testing::Values(
        AnchorCase { "LeftAndTopKeepPlaceAndSize", k_button, akLeft | akTop, { 291, 328 }, k_button },
        AnchorCase { "RightKeepsTheDistanceToTheRightSide", k_button, akRight | akTop, { 291, 328 }, { 156, 176, 231, 201 } },
        AnchorCase { "LeftAndRightStretch", k_button, akLeft | akRight | akTop, { 291, 328 }, { 56, 176, 231, 201 } },
        AnchorCase { "BottomKeepsTheDistanceToTheBottom", k_button, akLeft | akBottom, { 291, 328 }, { 56, 276, 131, 301 } },
        AnchorCase { "TopAndBottomStretch", k_button, akLeft | akTop | akBottom, { 291, 328 }, { 56, 176, 131, 301 } },
        AnchorCase { "RightAndBottomKeepTheCorner", k_button, akRight | akBottom, { 291, 328 }, { 156, 276, 231, 301 } },
        AnchorCase { "RightAndBottomWhenTheAreaShrinks", k_button, akRight | akBottom, { 91, 128 }, { -44, 76, 31, 101 } },
        // The centre 93.5 of 191 is 142.45 of 291: the left edge 104.95 rounds to 105.
        AnchorCase { "NeitherSideAcrossKeepsTheRelativeCentre", k_button, akTop, { 291, 328 }, { 105, 176, 180, 201 } },
        AnchorCase { "NoAnchorKeepsTheRelativeCentreBothWays", k_button, 0, { 291, 328 }, { 105, 259, 180, 284 } },
        AnchorCase { "ACentreOfTheSameAreaStays", k_button, 0, k_designed, k_button },
        AnchorCase { "StretchedBelowNothingIsNothing", k_button, akLeft | akRight | akTop | akBottom, { 10, 20 },
            { 56, 176, 56, 176 } },
        AnchorCase { "EdgesStayWithinTheLargestCoordinate", { k_max - 10, 0, k_max, 10 }, akRight | akBottom, { 291, 328 },
            { k_max, 100, k_max, 110 } }),
    LabelName());

TEST(AnchoredBounds, AnAreaOfNoSizeLeavesACentredControlInPlace)
{
    // With a designed area of no size, a centred control is expected to stay where it was set
    // rather than be scaled.
    EXPECT_EQ(anchored_bounds(k_button, 0, { 0, 0 }, { 300, 300 }), k_button);
}

// Each layout reckons from where the control was put: an area that grows and
// shrinks in uneven steps and comes back puts it where it was.
TEST(ControlAnchors, AControlComesBackToItsPlaceWhenTheAreaDoes)
{
    for (const TAnchors anchors : { 0u, unsigned { akLeft | akRight | akTop | akBottom }, unsigned { akRight | akBottom } }) {
        SCOPED_TRACE(anchors);
        TImage control;
        control.SetBounds(56, 176, 75, 25);
        control.SetAnchors(anchors);
        AreaSize area = k_designed;
        // The 5 × 7 step alone would squeeze a stretched control to nothing. Only reckoning each
        // layout from the set place lets it return to 75 × 25.
        for (const AreaSize next : { AreaSize { 197, 233 }, AreaSize { 5, 7 }, AreaSize { 1003, 611 }, AreaSize { 317, 229 }, k_designed }) {
            control.ParentResized(area, next);
            area = next;
        }
        EXPECT_EQ(control.BoundsRect(), k_button);
    }
}

TEST(ControlAnchors, BoundsOrAnchorsSetSinceTheLastLayoutAreReckonedFrom)
{
    TImage control;
    control.SetBounds(56, 176, 75, 25);
    control.SetAnchors(akRight | akTop);
    control.ParentResized(k_designed, { 291, 228 });
    EXPECT_EQ(control.Left(), 156);

    control.SetLeft(10);
    control.ParentResized({ 291, 228 }, { 391, 228 });
    // 110 is the new left of 10 plus the 100 the area grew, not the earlier 156 plus 100.
    EXPECT_EQ(control.Left(), 110) << "from the place the program gave it";

    control.SetAnchors(akLeft | akRight | akTop);
    control.ParentResized({ 391, 228 }, { 491, 228 });
    // With both sides anchored, the right edge starts at 110 + 75 and grows by the 100 the area
    // gained: 285.
    EXPECT_EQ(control.BoundsRect(), (TRect { 110, 176, 285, 201 })) << "stretched from where the new anchors found it";
}

}
