#pragma once

#include <memory>
#include <span>

#include <FL/Fl_Double_Window.H>

#include "platform/window_system.h"
#include "warm_up.h"

class TForm;
struct TIconImage;

namespace fltk {

// The window of a shown form. Double-buffered: a click redraws the window, and
// drawn straight to the screen the button's face would show blank for a moment
// under the window's background.
class FormWindow : public Fl_Double_Window {
public:
    FormWindow(TForm& form, std::span<const TIconImage> icons);

    int handle(int event) override;
    void flush() override;

private:
    static void close_requested(Fl_Widget* widget, void* data);

    TForm& m_form;
    std::span<const TIconImage> m_icons; // sent once the window is first painted
    unsigned long m_icon_sent_to = 0;    // the X window that has them: showing again makes another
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

private:
    TForm& m_form;
    std::unique_ptr<FormWindow> m_window;
};

// A child widget of a form's window, removed from it when the peer goes.
template<typename Widget>
class ChildPeer : public TControlPeer {
public:
    ChildPeer(TFormPeer& parent, std::unique_ptr<Widget> widget)
        : m_widget(std::move(widget))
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

private:
    std::unique_ptr<Widget> m_widget;
};

}
