#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <FL/Fl_Double_Window.H>

#include "accessibility/accessible.h"
#include "hints_icon.h"
#include "platform/window_system.h"
#include "scale.h"
#include "warm_up.h"

class TForm;
struct TIconImage;

namespace fltk {

// The window of a shown form. Double-buffered: a click redraws the window, and
// drawn straight to the screen the button's face would show blank for a moment
// under the window's background.
class FormWindow : public Fl_Double_Window, public accessibility::Accessible {
public:
    FormWindow(TForm& form, std::span<const TIconImage> icons, ScreenBox box);

    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    // Whether the keyboard's input goes to this window, as the X server says;
    // FLTK's own focus may point into a window that does not have it.
    bool has_input_focus() const noexcept { return m_input_focus; }

    int handle(int event) override;
    void flush() override;
    void show() override;
    void hide() override;

    accessibility::Role role() const override { return accessibility::Role::frame; }
    std::string name() const override;
    std::string id() const override;
    unsigned states() const override;
    accessibility::Box extents() const override;
    Accessible* container() const override;
    std::vector<Accessible*> contents() const override;
    bool grab_focus() override;

private:
    static void close_requested(Fl_Widget* widget, void* data);
    static int track_input_focus(void* event, void* data);

    TForm& m_form;
    std::span<const TIconImage> m_icons; // sent once the window is first painted
    unsigned long m_icon_sent_to = 0;    // the X window that has them: showing again makes another
    HintsIcon m_hints_icon;              // kept while that window may show it
    bool m_input_focus = false;
};

class FormPeer : public TFormPeer {
public:
    FormPeer(TForm& form, std::span<const TIconImage> icons);

    void Update() override;
    void Invalidate() override;
    void SetFocus() override;
    void Show() override;
    void Hide() override;

    FormWindow& Window() noexcept { return *m_window; }
    // The display's factor, fixed for the form's life: its controls share it.
    int Scale() const noexcept { return m_scale; }

private:
    TForm& m_form;
    int m_scale;
    std::unique_ptr<FormWindow> m_window;
};

// A child widget of a form's window, removed from it when the peer goes.
template<typename Widget>
class ChildPeer : public TControlPeer {
public:
    // Makes the widget from the control and where it goes on the screen.
    template<typename Control>
    ChildPeer(Control& control, TFormPeer& parent)
        : m_scale(static_cast<FormPeer&>(parent).Scale())
        , m_widget(std::make_unique<Widget>(control, screen_box(control.BoundsRect(), m_scale), m_scale))
    {
        static_cast<FormPeer&>(parent).Window().add(*m_widget);
    }
    // The window would delete its children itself: take this one out first.
    ~ChildPeer() override
    {
        if (Fl_Group* group = m_widget->parent())
            group->remove(*m_widget);
    }
    ChildPeer(const ChildPeer&) = delete;
    ChildPeer& operator=(const ChildPeer&) = delete;

    Widget& widget() noexcept { return *m_widget; }

    void SetFocus() override
    {
        finish_warm_up();
        m_widget->take_focus();
    }

protected:
    // Moves the widget to the control's bounds; the area it leaves must be
    // painted by the window, so that redraws whole.
    void place(const TRect& bounds)
    {
        const ScreenBox box = screen_box(bounds, m_scale);
        m_widget->resize(box.x, box.y, box.w, box.h);
        if (Fl_Group* window = m_widget->parent())
            window->redraw();
    }

private:
    int m_scale;
    std::unique_ptr<Widget> m_widget;
};

}
