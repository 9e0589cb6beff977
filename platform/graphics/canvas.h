#pragma once

#include "bitmap.h"
#include "platform/geometry.h"

// Where controls paint; the window system provides it during a repaint.
class TCanvas {
public:
    virtual ~TCanvas() = default;
    // Draws the bitmap into the rectangle, scaled when the sizes differ.
    virtual void StretchDraw(const TRect& rect, const TBitmap& bitmap) = 0;
};
