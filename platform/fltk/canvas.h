#pragma once

#include "platform/canvas.h"

namespace fltk {

// Paints at an origin in the window being drawn.
class Canvas : public TCanvas {
public:
    Canvas(int x, int y) noexcept
        : m_x(x)
        , m_y(y) {}

    void StretchDraw(const TRect& rect, const TBitmap& bitmap) override;

private:
    int m_x;
    int m_y;
};

}
