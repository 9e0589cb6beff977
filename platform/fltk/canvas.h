#pragma once

#include "platform/graphics/canvas.h"

namespace fltk {

// Paints at an origin in the window being drawn, each of the layer's pixels
// as a scale × scale block.
class Canvas : public TCanvas {
public:
    Canvas(int x, int y, int scale) noexcept
        : m_x(x)
        , m_y(y)
        , m_scale(scale) {}

    void StretchDraw(const TRect& rect, const TBitmap& bitmap) override;

private:
    int m_x;
    int m_y;
    int m_scale;
};

}
