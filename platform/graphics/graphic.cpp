/*
 * Sets Transparent and raises OnChange or OnProgress; an equal value or an unassigned handler
 * triggers nothing.
 */
#include "graphic.h"

void TGraphic::SetTransparent(bool transparent)
{
    if (transparent == m_transparent)
        return;
    m_transparent = transparent;
    Changed();
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(*this);
}

void TGraphic::Progress(TProgressStage stage, int percent)
{
    if (OnProgress)
        OnProgress(*this, stage, percent);
}
