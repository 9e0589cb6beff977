#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include "canvas.h"
#include "form_peer.h"
#include "platform/image.h"
#include "scale.h"

namespace fltk {

namespace {

// Draws no background of its own: where the picture is not, the window shows.
class ImageWidget : public Fl_Widget {
public:
    ImageWidget(TImage& image, ScreenBox box, int scale)
        : Fl_Widget(box.x, box.y, box.w, box.h)
        , m_image(image)
        , m_scale(scale)
    {
        clear_visible_focus();
    }

    void draw() override
    {
        fl_push_clip(x(), y(), w(), h());
        Canvas canvas(x(), y(), m_scale);
        m_image.Paint(canvas);
        fl_pop_clip();
    }

private:
    TImage& m_image;
    int m_scale;
};

class ImagePeer : public ChildPeer<ImageWidget> {
public:
    ImagePeer(TImage& image, TFormPeer& parent)
        : ChildPeer(image, parent)
        , m_image(image)
    {
    }

    void Update() override { place(m_image.BoundsRect()); }

    void Invalidate() override
    {
        if (Fl_Group* window = widget().parent())
            window->damage(FL_DAMAGE_ALL, widget().x(), widget().y(), widget().w(), widget().h());
    }

private:
    TImage& m_image;
};

}

}

std::unique_ptr<TControlPeer> window_system::create_image_peer(TImage& image, TFormPeer& parent)
{
    return std::make_unique<fltk::ImagePeer>(image, parent);
}
