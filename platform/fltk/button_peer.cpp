/*
 * Gives the layer's TButton an FLTK button: ButtonPeer makes a ButtonWidget and keeps its caption
 * and bounds in step with the TButton on Update, redrawing on Invalidate. The widget reports
 * clicks to window_events and answers an accessibility tool with its role, name, id, states and
 * extents, pressing itself on request through a zero-delay timeout.
 */
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>

#include "accessibility/accessibility.h"
#include "form_peer.h"
#include "label.h"
#include "platform/button.h"
#include "platform/window_events.h"

namespace fltk {

namespace {

constexpr int k_label_size = 12;

class ButtonWidget : public Fl_Button, public accessibility::Accessible {
public:
    ButtonWidget(TButton& button, ScreenBox box, int scale)
        : Fl_Button(box.x, box.y, box.w, box.h)
        , m_button(button)
    {
        // The label scales with the display: at scale 2 the caption is drawn at size 24.
        labelsize(k_label_size * scale);
        callback(pressed, this);
    }
    ~ButtonWidget() override
    {
        // A press still queued would otherwise call do_callback on a destroyed widget, and the
        // accessibility side must stop pointing at it.
        Fl::remove_timeout(press_now, this);
        accessibility::forget(*this);
    }
    ButtonWidget(const ButtonWidget&) = delete;
    ButtonWidget& operator=(const ButtonWidget&) = delete;

    void set_caption(std::string_view caption)
    {
        // label() keeps only the pointer, so the text lives in m_label and changes only through
        // here.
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

    accessibility::Role role() const override { return accessibility::Role::push_button; }
    std::string name() const override { return m_button.Caption(); }
    std::string id() const override { return m_button.Name(); }
    unsigned states() const override
    {
        unsigned states = 0;
        if (visible_r())
            states |= accessibility::k_visible | accessibility::k_showing;
        if (active_r())
            states |= accessibility::k_enabled;
        if ((flags() & VISIBLE_FOCUS) != 0)
            states |= accessibility::k_focusable;
        const auto* form = dynamic_cast<const FormWindow*>(window());
        // Focused only when this widget holds FLTK's focus and its form has the input focus; in a
        // window that is not a FormWindow it is never reported focused.
        if (Fl::focus() == this && form && form->has_input_focus())
            states |= accessibility::k_focused;
        return states;
    }
    accessibility::Box extents() const override { return child_extents(*this); }
    Accessible* container() const override { return dynamic_cast<Accessible*>(window()); }
    // Later, from the event loop, as a click's release would: the handler may
    // open a dialog, and the tool that asked is not to wait for it.
    bool press() override
    {
        if (!active_r())
            return false;
        // Removing first keeps repeated requests to one pending press.
        Fl::remove_timeout(press_now, this);
        Fl::add_timeout(0.0, press_now, this);
        return true;
    }
    bool grab_focus() override { return take_focus() != 0; }

private:
    static void press_now(void* data) { static_cast<ButtonWidget*>(data)->do_callback(); }

    // A click and press_now both arrive here through do_callback, so a tool's press reaches the
    // layer as a click does.
    static void pressed(Fl_Widget*, void* data) { window_events::button_pressed(static_cast<ButtonWidget*>(data)->m_button); }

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
