#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>

#include "form_peer.h"
#include "label.h"
#include "platform/application.h"
#include "platform/button.h"

namespace fltk {

namespace {

constexpr int k_label_size = 12;

class ButtonWidget : public Fl_Button {
public:
    ButtonWidget(TButton& button, ScreenBox box, int scale)
        : Fl_Button(box.x, box.y, box.w, box.h)
        , m_button(button)
    {
        labelsize(k_label_size * scale);
        callback(pressed, this);
    }

    void set_caption(std::string_view caption)
    {
        m_label = literal_label(caption);
        label(m_label.c_str());
    }

    // FLTK presses a focused button with Space; Enter presses it as well.
    int handle(int event) override
    {
        if (event == FL_KEYBOARD && Fl::focus() == this
            && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            do_callback();
            return 1;
        }
        return Fl_Button::handle(event);
    }

private:
    static void pressed(Fl_Widget*, void* data)
    {
        TButton& button = static_cast<ButtonWidget*>(data)->m_button;
        Application->Dispatch(button, [&button] { button.Click(); });
    }

    TButton& m_button;
    std::string m_label;
};

class ButtonPeer : public ChildPeer<ButtonWidget> {
public:
    ButtonPeer(TButton& button, TFormPeer& parent)
        : ChildPeer(button, parent)
        , m_button(button)
    {
        widget().set_caption(button.Caption());
    }

    void Update() override
    {
        widget().set_caption(m_button.Caption());
        place(m_button.BoundsRect());
    }

    void Invalidate() override { widget().redraw(); }

private:
    TButton& m_button;
};

}

}

std::unique_ptr<TControlPeer> window_system::create_button_peer(TButton& button, TFormPeer& parent)
{
    return std::make_unique<fltk::ButtonPeer>(button, parent);
}
