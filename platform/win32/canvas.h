#pragma once

#include <windows.h>

#include "platform/canvas.h"

namespace win32 {

// A control's device context during its repaint, at the screen's factor.
class Canvas : public TCanvas {
public:
    Canvas(HDC dc, int scale) noexcept
        : m_dc(dc)
        , m_scale(scale)
    {
    }

    void StretchDraw(const TRect& rect, const TBitmap& bitmap) override;

private:
    HDC m_dc;
    int m_scale;
};

}
