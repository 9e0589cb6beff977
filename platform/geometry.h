/*
 * A rectangle by its edges; Width and Height are differences, so reversed edges give negatives.
 */
#pragma once

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
