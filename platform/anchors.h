#pragma once

#include "geometry.h"

// The sides of its parent's client area a control keeps its distance to.
enum TAnchorKind : unsigned {
    akLeft = 1,
    akTop = 2,
    akRight = 4,
    akBottom = 8,
};
using TAnchors = unsigned;

// A client area's size, in the layer's pixels.
struct AreaSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const AreaSize&, const AreaSize&) = default;
};

// Where its anchors put a control that stands at `bounds` in a client area of
// size `from`, once the area has size `to`. On each axis: anchored to the near
// side only, it keeps its place and size; to the far side only, its distance
// to that side; to both, it stretches; to neither, its centre keeps its place
// relative to the area's size. A size that would go below nothing is nothing.
TRect anchored_bounds(const TRect& bounds, TAnchors anchors, AreaSize from, AreaSize to) noexcept;

// What a control's anchors reckon from: the bounds it was given, by its
// description or its program, in a client area of the size it had then. Each
// layout reckons from there, so that an area that grows and shrinks back puts
// the control where it was, with no rounding gathered on the way.
class AnchorOrigin {
public:
    // The bounds for an area that was `from` and is now `to`, the control now
    // at `bounds` with `anchors`. Bounds other than those it was placed at last
    // (see Placed), or other anchors, were set since: they are the new origin.
    TRect Place(const TRect& bounds, TAnchors anchors, AreaSize from, AreaSize to) noexcept;
    // The bounds the control took, as its own rules kept them.
    void Placed(const TRect& bounds) noexcept { m_placed = bounds; }

private:
    TRect m_bounds;
    AreaSize m_area;
    TAnchors m_anchors = 0;
    TRect m_placed;
    bool m_taken = false;
};
