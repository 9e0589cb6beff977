#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <FL/Fl_Double_Window.H>

#include "accessibility/accessible.h"
#include "after_first_paint.h"
#include "platform/form.h"
#include "platform/window_system.h"
#include "scale.h"
#include "warm_up.h"

struct TIconImage;

namespace fltk {

// The window of a shown form. Double-buffered: a click redraws the window, and
// drawn straight to the screen the button's face would show blank for a moment
// under the window's background.
class FormWindow : public Fl_Double_Window, public accessibility::Accessible {
public:
    // A window at `box`, or, `placed_by_system`, where the window manager puts
    // it; `scale`: the display's factor, screen pixels a pixel of the layer's.
    FormWindow(TForm& form, std::span<const TIconImage> icons, ScreenBox box, int scale, const TFormFrame& frame,
        bool placed_by_system);

    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    // Whether the keyboard's input goes to this window, as the X server says;
    // FLTK's own focus may point into a window that does not have it.
    bool has_input_focus() const noexcept { return m_input_focus; }

    // Holds the frame's size range and hints again after a resize, which FLTK
    // would take for a fixed size of a window with no resizable child.
    void keep_frame();

    int handle(int event) override;
    void flush() override;
    void resize(int x, int y, int w, int h) override;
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
    int m_scale;
    TFormFrame m_frame;
    FirstPaint m_first_paint;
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
    const FormWindow& Window() const noexcept { return *m_window; }
    // The display's factor, fixed for the form's life: its controls share it.
    int Scale() const noexcept { return m_scale; }

private:
    static ScreenBox placed_box(const TForm& form, int scale);

    TForm& m_form;
    int m_scale;
    TPlacement m_placement;
    // The form's Left and Top when the window was placed: while they stay, a
    // window placed by its Position, not at them, keeps its place.
    int m_placed_left;
    int m_placed_top;
    std::unique_ptr<FormWindow> m_window;
};

// Where a child widget of a form's window stands on the screen, for screen readers.
accessibility::Box child_extents(const Fl_Widget& widget);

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
