#include "form_peer.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/icon_group.h"
#include "window_icon.h"
#include "wm_ping.h"

namespace fltk {

FormWindow::FormWindow(TForm& form, std::span<const TIconImage> icons, ScreenBox box)
    : Fl_Double_Window(box.x, box.y, box.w, box.h)
    , m_form(form)
    , m_icons(icons)
{
    end();
    copy_label(form.Caption().c_str());
    xclass("resource");
    // No resizable child: the controls keep their place and size, while the user
    // may still resize the window.
    resizable(nullptr);
    size_range(1, 1, 0, 0);
    callback(close_requested, this);
}

int FormWindow::handle(int event)
{
    if (event == FL_SHORTCUT) {
        const int key = Fl::event_key();
        if ((key == FL_Enter || key == FL_KP_Enter) && m_form.DialogKey(TDialogKey::Enter))
            return 1;
        // Taken here whether or not a cancel button pressed: FLTK's default would close the window.
        if (key == FL_Escape) {
            m_form.DialogKey(TDialogKey::Escape);
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}

// The icon is no part of the first picture a user waits for: the paint goes
// to the server first, then the icon's property, hundreds of kilobytes.
void FormWindow::flush()
{
    finish_warm_up();
    Fl_Double_Window::flush();
    if (m_icons.empty() || fl_xid(this) == m_icon_sent_to)
        return;
    m_icon_sent_to = fl_xid(this);
    XFlush(fl_display);
    set_window_icon(*this, m_icons);
    m_hints_icon = HintsIcon::set(*this, m_icons);
}

// The base class hides the window too, but only after this class's members,
// the hints' pixmaps among them, are gone.
FormWindow::~FormWindow()
{
    hide();
}

void FormWindow::hide()
{
    Fl_Double_Window::hide();
    m_hints_icon = {};
}

void FormWindow::close_requested(Fl_Widget*, void* data)
{
    auto& window = *static_cast<FormWindow*>(data);
    Application->Dispatch(window.m_form, [&window] { window.m_form.Close(); });
}

FormPeer::FormPeer(TForm& form, std::span<const TIconImage> icons)
    : m_form(form)
    , m_scale(scale_factor())
    , m_window(std::make_unique<FormWindow>(form, icons, screen_box(form.BoundsRect(), m_scale)))
{
}

void FormPeer::Update()
{
    m_window->copy_label(m_form.Caption().c_str());
    const ScreenBox box = screen_box(m_form.BoundsRect(), m_scale);
    m_window->resize(box.x, box.y, box.w, box.h);
}

void FormPeer::Invalidate()
{
    m_window->redraw();
}

void FormPeer::SetFocus()
{
    finish_warm_up();
    m_window->take_focus();
}

void FormPeer::Show()
{
    m_window->show();
    advertise_wm_ping(*m_window);
}

void FormPeer::Hide()
{
    m_window->hide();
}

}

std::unique_ptr<TFormPeer> window_system::create_form_peer(TForm& form, std::span<const TIconImage> icons)
{
    return std::make_unique<fltk::FormPeer>(form, icons);
}
