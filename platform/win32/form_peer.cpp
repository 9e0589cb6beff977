#include "form_peer.h"

#include <optional>
#include <utility>

#include "display.h"
#include "platform/control.h"
#include "platform/form.h"
#include "platform/os/windows/wide_string.h"
#include "platform/window_events.h"
#include "scale.h"
#include "show_state.h"

namespace win32 {

namespace {

constexpr wchar_t k_class_name[] = L"ResourceForm";
constexpr wchar_t k_command_target[] = L"Resource.CommandTarget";
// The frame's styles: by default sizeable, with the system menu and both
// boxes, WS_OVERLAPPEDWINDOW.
DWORD window_style(const TFormFrame& frame) noexcept
{
    DWORD style = WS_CLIPCHILDREN | (frame.caption ? WS_CAPTION : WS_POPUP);
    if (frame.sizeable)
        style |= WS_THICKFRAME;
    if (frame.system_menu)
        style |= WS_SYSMENU;
    if (frame.minimize_box)
        style |= WS_MINIMIZEBOX;
    if (frame.maximize_box)
        style |= WS_MAXIMIZEBOX;
    return style;
}

DWORD extended_window_style(const TFormFrame& frame) noexcept
{
    DWORD style = WS_EX_CONTROLPARENT;
    if (frame.dialog)
        style |= WS_EX_DLGMODALFRAME;
    if (frame.help_box)
        style |= WS_EX_CONTEXTHELP;
    if (frame.tool_window)
        style |= WS_EX_TOOLWINDOW;
    return style;
}
// WM_DPICHANGED, which the headers declare only for newer systems than the
// oldest this program starts on.
constexpr UINT k_dpi_changed = 0x02E0;

}

CommandTarget* command_target(HWND child) noexcept
{
    return static_cast<CommandTarget*>(GetPropW(child, k_command_target));
}

void set_command_target(HWND child, CommandTarget* target) noexcept
{
    if (target)
        SetPropW(child, k_command_target, target);
    else
        RemovePropW(child, k_command_target);
}

void stack_last(HWND child) noexcept
{
    SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void place_child(HWND child, const TRect& bounds, Scale scale) noexcept
{
    const RECT rect = scale.Layout(bounds);
    MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

FormPeer::FormPeer(TForm& form, const TIconGroup& icon)
    : m_form(form)
    , m_icon(icon)
    , m_style(window_style(form_frame(form.BorderStyle(), form.BorderIcons())))
    , m_extended_style(extended_window_style(form_frame(form.BorderStyle(), form.BorderIcons())))
    , m_placement(form_placement(form).placement)
    , m_placed_left(form.Left())
    , m_placed_top(form.Top())
    , m_system_dpi(system_dpi())
    , m_scale(m_system_dpi)
{
    // The class carries the executable's icons, as the system loads them for
    // its own density: a window made there needs none of its own, and the
    // window system has them as it makes the window, not once more after.
    const ClassIcons class_icons = make_class_icons(icon);
    register_window_class(k_class_name, window_procedure, class_icons.large, class_icons.small_icon);
    const RECT rect = frame(m_scale);
    // Placed by the system, the window stands where the system puts a new one.
    const bool by_system = m_placement == TPlacement::System;
    // The window procedure takes `this` from the creation parameters at
    // WM_NCCREATE, the first message, and keeps it in GWLP_USERDATA.
    m_window.reset(CreateWindowExW(m_extended_style, k_class_name, widen(form.Caption()).c_str(), m_style,
        by_system ? CW_USEDEFAULT : rect.left, by_system ? CW_USEDEFAULT : rect.top, rect.right - rect.left,
        rect.bottom - rect.top, nullptr, nullptr, instance(), this));
    if (!m_window)
        throw_last_error("Cannot create the window");
    // A window made on a monitor of another density than the system's has
    // that monitor's from the start; the controls are made after it.
    // The system's place is kept; a centred window is centred once its frame
    // has its size at the window's scale.
    const Scale made(window_dpi(Handle()));
    const bool rescaled = made != m_scale;
    if (rescaled) {
        RECT made_frame = frame(made);
        if (by_system) {
            RECT window {};
            GetWindowRect(Handle(), &window);
            OffsetRect(&made_frame, window.left - made_frame.left, window.top - made_frame.top);
        }
        rescale(made.Dpi(), made_frame);
    }
    place(form_placement(form));
    if (rescaled)
        return;
    // Otherwise the window stands as made; it needs its font, and icons of its
    // own unless its class has the application's.
    m_font = make_message_font(m_scale.Dpi(), m_system_dpi);
    const auto class_icon = [this](int index) { return reinterpret_cast<HICON>(GetClassLongPtrW(Handle(), index)); };
    const bool class_icons_serve = m_scale.Dpi() == m_system_dpi && class_icons.large && class_icons.small_icon
        && class_icon(GCLP_HICON) == class_icons.large && class_icon(GCLP_HICONSM) == class_icons.small_icon;
    if (!class_icons_serve)
        set_icons(make_window_icons(m_icon, m_scale.Dpi(), m_system_dpi));
}

FormPeer::~FormPeer() = default;

// The frame around a client area of the form's size at `scale`, its top-left at the form's Left and Top.
RECT FormPeer::frame(Scale scale) const
{
    const TRect& bounds = m_form.BoundsRect();
    RECT rect { 0, 0, scale.Layout(bounds.Width()), scale.Layout(bounds.Height()) };
    adjust_window_rect(rect, m_style, m_extended_style, scale.Dpi());
    const int left = scale.Layout(bounds.left);
    const int top = scale.Layout(bounds.top);
    return { left, top, left + rect.right - rect.left, top + rect.bottom - rect.top };
}

// Centres the window, frame and all, on what its Position names: the monitor
// it stands on, that monitor's work area, or another form's window. Moved to a
// monitor of another density, it is laid out again for it.
void FormPeer::place(const TFormPlacement& placement)
{
    RECT area {};
    switch (placement.placement) {
    case TPlacement::Stored:
    case TPlacement::System:
        return;
    case TPlacement::CentredOnScreen:
    case TPlacement::CentredOnWorkArea: {
        MONITORINFO monitor {};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        area = placement.placement == TPlacement::CentredOnScreen ? monitor.rcMonitor : monitor.rcWork;
        break;
    }
    case TPlacement::CentredOnForm:
        if (!GetWindowRect(static_cast<const FormPeer&>(*placement.over->Peer()).Handle(), &area))
            return;
        break;
    }
    RECT window {};
    GetWindowRect(Handle(), &window);
    const LONG left = area.left + ((area.right - area.left) - (window.right - window.left)) / 2;
    const LONG top = area.top + ((area.bottom - area.top) - (window.bottom - window.top)) / 2;
    SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window at `dpi` in `frame`: its font and icons made for that density,
// its controls placed again (each takes the new font), all of it repainted.
// The old font and icons go only once nothing uses them.
void FormPeer::rescale(int dpi, const RECT& frame)
{
    m_scale = Scale(dpi);
    const UniqueFont old_font = std::exchange(m_font, make_message_font(m_scale.Dpi(), m_system_dpi));
    set_icons(make_window_icons(m_icon, m_scale.Dpi(), m_system_dpi));
    SetWindowPos(Handle(), nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
        SWP_NOZORDER | SWP_NOACTIVATE);
    for (TControl* control : m_form.Controls())
        if (TControlPeer* peer = control->Peer())
            peer->Update();
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The window's own icons, in place of those it had; those go once replaced.
void FormPeer::set_icons(WindowIcons icons)
{
    if (icons.large)
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.large.get()));
    if (icons.small_icon)
        SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small_icon.get()));
    m_icons = std::move(icons);
}

void FormPeer::Update()
{
    SetWindowTextW(Handle(), widen(m_form.Caption()).c_str());
    const RECT rect = frame(m_scale);
    const bool moved = m_form.Left() != m_placed_left || m_form.Top() != m_placed_top;
    m_placed_left = m_form.Left();
    m_placed_top = m_form.Top();
    const UINT keep_place = m_placement != TPlacement::Stored && !moved ? SWP_NOMOVE : 0;
    SetWindowPos(Handle(), nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
        SWP_NOZORDER | SWP_NOACTIVATE | keep_place);
}

void FormPeer::Invalidate()
{
    InvalidateRect(Handle(), nullptr, TRUE);
}

void FormPeer::SetFocus()
{
    m_focus = nullptr;
    ::SetFocus(Handle());
}

void FormPeer::Show()
{
    // The launcher's word is for the main window's first show; the form's own
    // state for any other show.
    const bool main_form = window_events::is_main_form(m_form);
    const std::optional<int> launcher = main_form ? take_launcher_show_command() : std::nullopt;
    ShowWindow(Handle(), show_command(m_form.WindowState(), launcher));
    UpdateWindow(Handle());
}

void FormPeer::Hide()
{
    ShowWindow(Handle(), SW_HIDE);
}

LRESULT CALLBACK FormPeer::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* peer = window_peer<FormPeer>(window, message, lparam);
    return peer ? peer->handle(window, message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
}

LRESULT FormPeer::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CLOSE:
        // The layer decides: the main form ends the program, another hides.
        window_events::close_requested(m_form);
        return 0;
    case k_dpi_changed:
        // Moved to a monitor of another density: the system suggests the frame.
        rescale(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_QUERYENDSESSION:
        // Nothing is left unsaved: the session may end.
        return TRUE;
    case WM_ENDSESSION:
        // The session ends whichever form this is, as closing the main form ends the program.
        if (wparam)
            window_events::session_ending(m_form);
        return 0;
    case WM_SIZE:
        // Minimised, the client area is nothing: the controls stay as they are
        // for the window's return.
        if (wparam != SIZE_MINIMIZED)
            window_events::client_resized(m_form, layer_size(LOWORD(lparam), m_form.ClientWidth()),
                layer_size(HIWORD(lparam), m_form.ClientHeight()));
        break;
    case WM_COMMAND:
        return command(wparam, lparam);
    case DM_GETDEFID:
        return default_button_id(window);
    case WM_ACTIVATE:
        // A plain window forgets its focused child when it is deactivated;
        // dialogs remember it, and so does this.
        if (LOWORD(wparam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(window, focus))
                m_focus = focus;
        }
        break;
    case WM_SETFOCUS:
        if (m_focus && IsWindow(m_focus) && IsChild(window, m_focus)) {
            ::SetFocus(m_focus);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// A client area's side in the layer's pixels. One that the layer's size
// becomes at this scale is that size, however the scale rounds.
int FormPeer::layer_size(int pixels, int current) const noexcept
{
    return m_scale.Layout(current) == pixels ? current : m_scale.Layer(pixels);
}

// IsDialogMessageW sends the clicks of buttons, and for Enter and Escape the
// commands IDOK and IDCANCEL with no control: those are the form's dialog keys.
LRESULT FormPeer::command(WPARAM wparam, LPARAM lparam)
{
    const auto control = reinterpret_cast<HWND>(lparam);
    if (control) {
        if (HIWORD(wparam) == BN_CLICKED)
            if (CommandTarget* target = command_target(control))
                target->Clicked();
        return 0;
    }
    if (LOWORD(wparam) == IDOK)
        window_events::dialog_key(m_form, TDialogKey::Enter);
    else if (LOWORD(wparam) == IDCANCEL)
        window_events::dialog_key(m_form, TDialogKey::Escape);
    return 0;
}

// Enter presses the focused button, as in a dialog; elsewhere there is no
// default control, and the dialog manager sends IDOK.
LRESULT FormPeer::default_button_id(HWND window) const
{
    const HWND focus = GetFocus();
    if (focus && IsChild(window, focus) && command_target(focus))
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    return 0;
}

}

std::unique_ptr<TFormPeer> window_system::create_form_peer(TForm& form, const TIconGroup& icon)
{
    return std::make_unique<win32::FormPeer>(form, icon);
}
