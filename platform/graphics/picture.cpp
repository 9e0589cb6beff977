/*
 * Forwards the owned graphic's change notices to the picture's own OnChange, so swapping the
 * graphic and editing it are announced alike.
 */
#include "picture.h"

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    m_graphic = std::move(graphic);
    if (m_graphic)
        m_graphic->OnChange = [this](TObject&) { Changed(); };
    Changed();
}

void TPicture::Progress(TObject& sender, TProgressStage stage, int percent)
{
    if (OnProgress)
        OnProgress(sender, stage, percent);
}

void TPicture::Changed()
{
    if (OnChange)
        OnChange(*this);
}
