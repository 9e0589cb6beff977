/*
 * Shows a TImage as an FLTK widget that paints through window_events::paint onto a Canvas at the
 * widget's corner and whole-factor scale, and that answers the accessibility layer's questions
 * about it. ImagePeer owns that widget as a child of its form: Update places it at the image's
 * bounds, and Invalidate has the parent repaint the box and reports the picture as changed.
 */
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include "accessibility/accessibility.h"
#include "canvas.h"
#include "form_peer.h"
#include "platform/image.h"
#include "platform/window_events.h"
#include "scale.h"

namespace fltk {

namespace {

// Draws no background of its own: where the picture is not, the window shows.
class ImageWidget : public Fl_Widget, public accessibility::Accessible {
public:
    ImageWidget(TImage& image, ScreenBox box, int scale)
        : Fl_Widget(box.x, box.y, box.w, box.h)
        , m_image(image)
        , m_scale(scale)
    {
        // The widget takes no keyboard focus.
        clear_visible_focus();
    }
    ~ImageWidget() override { accessibility::forget(*this); }
    ImageWidget(const ImageWidget&) = delete;
    ImageWidget& operator=(const ImageWidget&) = delete;

    accessibility::Role role() const override { return accessibility::Role::image; }
    std::string name() const override { return {}; }
    std::string id() const override { return m_image.Name(); }
    unsigned states() const override
    {
        unsigned states = accessibility::k_enabled;
        if (visible_r())
            states |= accessibility::k_visible | accessibility::k_showing;
        return states;
    }
    accessibility::Box extents() const override { return child_extents(*this); }
    Accessible* container() const override { return dynamic_cast<Accessible*>(window()); }
    // At scale 2, a DestRect starting at (5, 3) lies 10, 6 pixels into the widget, so extents
    // starting at (100, 40) give a picture at (110, 46); an image with no graphic gives an empty
    // box.
    accessibility::Box picture() const override
    {
        if (!m_image.Picture().Graphic())
            return {};
        const ScreenBox drawn = screen_box(m_image.DestRect(), m_scale);
        const accessibility::Box place = extents();
        return { place.x + drawn.x, place.y + drawn.y, drawn.w, drawn.h };
    }

    void draw() override
    {
        // Painting is clipped to the widget's box, so it cannot spill over its neighbours.
        fl_push_clip(x(), y(), w(), h());
        Canvas canvas(x(), y(), m_scale);
        window_events::paint(m_image, canvas);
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
        // The parent repaints the box, since this widget draws no background of its own; a widget
        // with no parent has nothing to repaint.
        if (Fl_Group* window = widget().parent())
            window->damage(FL_DAMAGE_ALL, widget().x(), widget().y(), widget().w(), widget().h());
        accessibility::picture_changed(widget());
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
