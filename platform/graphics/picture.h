#pragma once

#include <memory>

#include "graphic.h"
#include "platform/object.h"

// Holds at most one graphic and owns it.
class TPicture : public TObject {
public:
    TGraphic* Graphic() const noexcept { return m_graphic.get(); }
    // Destroys the previous graphic, takes the new one (which may be null) and announces the change.
    void SetGraphic(std::unique_ptr<TGraphic> graphic);

    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }

    // Passes a graphic's progress on to OnProgress.
    void Progress(TObject& sender, TProgressStage stage, int percent);

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;

private:
    void Changed();

    std::unique_ptr<TGraphic> m_graphic;
};
