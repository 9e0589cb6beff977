#pragma once

#include "platform/geometry.h"
#include "platform/object.h"

class TCanvas;
class TStream;

// A picture class: something that loads itself from a stream and has a size.
class TGraphic : public TObject {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }

    // Reads the graphic from the stream's position to its end. On failure it
    // raises and the graphic is left as it was.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;

    bool Transparent() const noexcept { return m_transparent; }
    void SetTransparent(bool transparent);

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;

protected:
    void Changed();
    void Progress(TProgressStage stage, int percent);

private:
    bool m_transparent = false;
};
