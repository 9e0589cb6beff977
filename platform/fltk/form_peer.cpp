#include "form_peer.h"

#include <cstdio>
#include <cstdlib>

#include <FL/Fl.H>
#include <FL/x.H>

#include "accessibility/accessibility.h"
#include "platform/application.h"
#include "platform/form.h"
#include "platform/graphics/icon_group.h"
#include "platform/resources/executable_resources.h"
#include "startup_notification.h"
#include "window_icon.h"
#include "wm_ping.h"

namespace fltk {

namespace {

// FLTK takes another client's destroying a window for a request to close it,
// and the program would end as if its user had closed it. It cannot show that
// window again and ends with a failure, saying why; nothing is destroyed on the
// way, as each window's end would ask the server about the one that is gone.
int end_when_destroyed(void* event, void*)
{
    const auto& x_event = *static_cast<const XEvent*>(event);
    if (x_event.type != DestroyNotify)
        return 0;
    for (Fl_Window* shown = Fl::first_window(); shown; shown = Fl::next_window(shown)) {
        if (fl_xid(shown) == x_event.xdestroywindow.window && dynamic_cast<FormWindow*>(shown)) {
            (void)std::fputs("The program's window was destroyed by another program\n", stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }
    return 0;
}

}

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
    static const bool tracking = (Fl::add_system_handler(track_input_focus, nullptr),
        Fl::add_system_handler(end_when_destroyed, nullptr), true);
    (void)tracking;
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
    // Painted, so mapped: a launcher may stop showing that the program starts.
    complete_startup_notification(*this);
    if (m_icons.empty() || fl_xid(this) == m_icon_sent_to)
        return;
    m_icon_sent_to = fl_xid(this);
    XFlush(fl_display);
    set_window_icon(*this, m_icons);
    m_hints_icon = HintsIcon::set(*this, m_icons);
    // Both have what they need of the icon's pixels; the window manager asks the server for them.
    for (const TIconImage& image : m_icons) {
        release_executable_resource_pages(image.bgra_rows);
        release_executable_resource_pages(image.png);
    }
    release_warm_up_memory();
    accessibility::after_first_paint();
}

// The base class hides the window too, but only after this class's members,
// the hints' pixmaps among them, are gone.
FormWindow::~FormWindow()
{
    hide();
    accessibility::forget(*this);
}

void FormWindow::show()
{
    {
        const StartupIdOnCreation startup_id(*this);
        Fl_Double_Window::show();
    }
    accessibility::frame_shown(*this);
}

void FormWindow::hide()
{
    accessibility::frame_hidden(*this);
    Fl_Double_Window::hide();
    m_hints_icon = {};
    m_input_focus = false;
}

// One handler for every form's window, seeing the X events before FLTK does.
// Focus that moves inside the window (NotifyInferior) leaves it with the
// window; focus on no window or on the root is nobody's.
int FormWindow::track_input_focus(void* event, void*)
{
    const auto& x_event = *static_cast<const XEvent*>(event);
    if (x_event.type != FocusIn && x_event.type != FocusOut)
        return 0;
    auto* window = dynamic_cast<FormWindow*>(fl_find(x_event.xfocus.window));
    if (!window)
        return 0;
    const int detail = x_event.xfocus.detail;
    if (x_event.type == FocusIn)
        window->m_input_focus = detail != NotifyPointerRoot && detail != NotifyDetailNone;
    else if (detail != NotifyInferior)
        window->m_input_focus = false;
    return 0;
}

accessibility::Accessible* FormWindow::container() const
{
    return &accessibility::application();
}

std::string FormWindow::name() const
{
    return m_form.Caption();
}

std::string FormWindow::id() const
{
    return m_form.Name();
}

unsigned FormWindow::states() const
{
    unsigned states = accessibility::k_enabled | accessibility::k_resizable;
    if (visible())
        states |= accessibility::k_visible | accessibility::k_showing;
    if (m_input_focus)
        states |= accessibility::k_active;
    return states;
}

accessibility::Box FormWindow::extents() const
{
    return { x(), y(), w(), h() };
}

// In the order Tab visits them, then the widgets it passes over.
std::vector<accessibility::Accessible*> FormWindow::contents() const
{
    std::vector<Accessible*> focusable;
    std::vector<Accessible*> others;
    for (int index = 0; index < children(); ++index) {
        Fl_Widget* widget = child(index);
        if (auto* accessible = dynamic_cast<Accessible*>(widget))
            (widget->visible_focus() ? focusable : others).push_back(accessible);
    }
    focusable.insert(focusable.end(), others.begin(), others.end());
    return focusable;
}

bool FormWindow::grab_focus()
{
    return take_focus() != 0;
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

std::unique_ptr<TFormPeer> window_system::create_form_peer(TForm& form, const TIconGroup& icon)
{
    return std::make_unique<fltk::FormPeer>(form, icon.Images());
}
