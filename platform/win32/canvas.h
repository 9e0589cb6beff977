#pragma once

#include <windows.h>

#include "platform/graphics/canvas.h"
#include "scale.h"

namespace win32 {

// A control's device context during its repaint, at its window's scale.
class Canvas : public TCanvas {
public:
    Canvas(HDC dc, Scale scale) noexcept
        : m_dc(dc)
        , m_scale(scale)
    {
    }

    void StretchDraw(const TRect& rect, const TBitmap& bitmap) override;

private:
    HDC m_dc;
    Scale m_scale;
};

}
