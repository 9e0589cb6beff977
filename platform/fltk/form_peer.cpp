#include "form_peer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <FL/Fl.H>
#include <FL/x.H>

#include "accessibility/accessibility.h"
#include "executable_pages.h"
#include "platform/form.h"
#include "platform/graphics/icon_group.h"
#include "platform/resources/executable_resources.h"
#include "platform/window_events.h"
#include "startup_notification.h"
#include "window_frame.h"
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

FormWindow::FormWindow(TForm& form, std::span<const TIconImage> icons, ScreenBox box, int scale,
    const TFormFrame& frame, bool placed_by_system)
    : Fl_Double_Window(box.x, box.y, box.w, box.h)
    , m_form(form)
    , m_scale(scale)
    , m_frame(frame)
    , m_first_paint(icons)
{
    end();
    copy_label(form.Caption().c_str());
    xclass("resource");
    // No resizable child: FLTK moves no control, while the user may still
    // resize a sizeable window; the layer places the controls by their anchors.
    resizable(nullptr);
    keep_frame();
    if (!frame.caption)
        clear_border();
    // No position in the hints: the window manager chooses one.
    if (placed_by_system)
        force_position(0);
    callback(close_requested, this);
    static const bool tracking = (Fl::add_system_handler(track_input_focus, nullptr),
        Fl::add_system_handler(end_when_destroyed, nullptr), true);
    (void)tracking;
}

int FormWindow::handle(int event)
{
    if (event == FL_SHORTCUT) {
        const int key = Fl::event_key();
        if ((key == FL_Enter || key == FL_KP_Enter) && window_events::dialog_key(m_form, TDialogKey::Enter))
            return 1;
        // Taken here whether or not a cancel button pressed: FLTK's default would close the window.
        if (key == FL_Escape) {
            window_events::dialog_key(m_form, TDialogKey::Escape);
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}

// The paint draws text with the font the warm-up matched; what waits for the
// paint is after_first_paint's.
void FormWindow::flush()
{
    finish_warm_up();
    Fl_Double_Window::flush();
    after_first_paint(*this, m_first_paint);
}

// The user or the window manager resized the window, or the form's own
// bounds did; a move alone is nothing to the layer.
void FormWindow::resize(int x, int y, int w, int h)
{
    const bool resized = w != this->w() || h != this->h();
    Fl_Double_Window::resize(x, y, w, h);
    if (resized)
        window_events::client_resized(m_form, w / m_scale, h / m_scale);
}

// The base class hides the window too, but only after this class's members,
// the hints' pixmaps among them, are gone.
FormWindow::~FormWindow()
{
    hide();
    accessibility::forget(*this);
}

void FormWindow::keep_frame()
{
    // A fixed frame's size range is its size alone (WM_NORMAL_HINTS with
    // min = max), which is how X says that it is not resizable.
    if (m_frame.sizeable)
        size_range(1, 1, 0, 0);
    else
        size_range(w(), h(), w(), h());
    set_frame_hints(*this, m_frame);
}

// Iconize() shows a window that is not yet shown through this too.
void FormWindow::show()
{
    {
        const StartupIdOnCreation startup_id(*this);
        const FramePropertiesOnCreation frame_properties(
            *this, m_frame, m_form.WindowState() == TWindowState::wsMaximized);
        Fl_Double_Window::show();
    }
    set_frame_hints(*this, m_frame);
    accessibility::frame_shown(*this);
}

void FormWindow::hide()
{
    accessibility::frame_hidden(*this);
    Fl_Double_Window::hide();
    m_first_paint.hints_icon = {};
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

accessibility::Box child_extents(const Fl_Widget& widget)
{
    const Fl_Window* form = widget.window();
    return { (form ? form->x() : 0) + widget.x(), (form ? form->y() : 0) + widget.y(), widget.w(), widget.h() };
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
    unsigned states = accessibility::k_enabled;
    if (m_frame.sizeable)
        states |= accessibility::k_resizable;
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
    window_events::close_requested(static_cast<FormWindow*>(data)->m_form);
}

FormPeer::FormPeer(TForm& form, std::span<const TIconImage> icons)
    : m_form(form)
    , m_scale(scale_factor())
    , m_placement(form_placement(form).placement)
    , m_placed_left(form.Left())
    , m_placed_top(form.Top())
    , m_window(std::make_unique<FormWindow>(form, icons, placed_box(form, m_scale), m_scale,
          form_frame(form.BorderStyle(), form.BorderIcons()), m_placement == TPlacement::System))
{
}

// The form's box on the screen, moved to the centre of what Position names;
// the window manager's frame is not known before it frames the window, so it
// is the client area that is centred.
ScreenBox FormPeer::placed_box(const TForm& form, int scale)
{
    ScreenBox box = screen_box(form.BoundsRect(), scale);
    const TFormPlacement placement = form_placement(form);
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    switch (placement.placement) {
    case TPlacement::Stored:
    case TPlacement::System:
        return box;
    case TPlacement::CentredOnScreen:
        Fl::screen_xywh(x, y, w, h, box.x, box.y);
        break;
    case TPlacement::CentredOnWorkArea:
        Fl::screen_work_area(x, y, w, h, box.x, box.y);
        break;
    case TPlacement::CentredOnForm: {
        const Fl_Window& over = static_cast<const FormPeer&>(*placement.over->Peer()).Window();
        x = over.x();
        y = over.y();
        w = over.w();
        h = over.h();
        break;
    }
    }
    const auto centred = [](int start, int length, int size) {
        return static_cast<int>(std::int64_t { start } + (std::int64_t { length } - size) / 2);
    };
    box.x = centred(x, w, box.w);
    box.y = centred(y, h, box.h);
    return box;
}

void FormPeer::Update()
{
    m_window->copy_label(m_form.Caption().c_str());
    ScreenBox box = screen_box(m_form.BoundsRect(), m_scale);
    const bool moved = m_form.Left() != m_placed_left || m_form.Top() != m_placed_top;
    if (m_placement != TPlacement::Stored && !moved) {
        box.x = m_window->x();
        box.y = m_window->y();
    }
    m_placed_left = m_form.Left();
    m_placed_top = m_form.Top();
    m_window->resize(box.x, box.y, box.w, box.h);
    m_window->keep_frame();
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
    // Shown iconic, with WM_HINTS' initial state; maximised, with _NET_WM_STATE.
    if (m_form.WindowState() == TWindowState::wsMinimized)
        m_window->iconize();
    else
        m_window->show();
    advertise_wm_ping(*m_window);
}

void FormPeer::Hide()
{
    m_window->hide();
}

}

// Reading each image's header of the executable's own icon brought in the
// pages around it, most of the icon; its pixels are read again only as they
// are sent, after the first paint.
std::unique_ptr<TFormPeer> window_system::create_form_peer(TForm& form, const TIconGroup& icon)
{
    const std::span<const TIconImage> images = icon.Images();
    if (!icon.ExecutableName().empty())
        if (const TExecutableResource* resource = find_executable_resource("ICON", icon.ExecutableName()))
            fltk::release_executable_pages(resource->Bytes());
    return std::make_unique<fltk::FormPeer>(form, images);
}
