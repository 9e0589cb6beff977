#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include "canvas.h"
#include "form_peer.h"
#include "platform/image.h"

namespace fltk {

namespace {

// Draws no background of its own: where the picture is not, the window shows.
class ImageWidget : public Fl_Widget {
public:
    explicit ImageWidget(TImage& image)
        : Fl_Widget(image.Left(), image.Top(), image.Width(), image.Height())
        , m_image(image)
    {
        clear_visible_focus();
    }

    void draw() override
    {
        fl_push_clip(x(), y(), w(), h());
        Canvas canvas(x(), y());
        m_image.Paint(canvas);
        fl_pop_clip();
    }

private:
    TImage& m_image;
};

class ImagePeer : public ChildPeer<ImageWidget> {
public:
    ImagePeer(TImage& image, TFormPeer& parent)
        : ChildPeer(parent, std::make_unique<ImageWidget>(image))
        , m_image(image)
    {
    }

    // The area the control leaves must be painted by the window, so it redraws whole.
    void Update() override
    {
        widget().resize(m_image.Left(), m_image.Top(), m_image.Width(), m_image.Height());
        if (Fl_Group* window = widget().parent())
            window->redraw();
    }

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
