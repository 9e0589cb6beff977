#include "form_peer.h"

#include "display.h"
#include "platform/application.h"
#include "platform/form.h"
#include "scale.h"
#include "wide_string.h"

namespace win32 {

namespace {

constexpr wchar_t k_class_name[] = L"ResourceForm";
constexpr wchar_t k_command_target[] = L"Resource.CommandTarget";
// Sizeable, with the system menu and both boxes, as the form's border says by default.
constexpr DWORD k_style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD k_extended_style = WS_EX_CONTROLPARENT;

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

void place_child(HWND child, const TRect& bounds, int scale) noexcept
{
    const RECT rect = screen_rect(bounds, scale);
    MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

FormPeer::FormPeer(TForm& form, const TIconGroup& icon)
    : m_form(form)
    , m_scale(screen_scale_factor())
    , m_icons(make_window_icons(icon))
{
    register_window_class(k_class_name, window_procedure);
    const RECT rect = frame();
    // The window procedure takes `this` from the creation parameters at
    // WM_NCCREATE, the first message, and keeps it in GWLP_USERDATA.
    m_window.reset(CreateWindowExW(k_extended_style, k_class_name, widen(form.Caption()).c_str(), k_style, rect.left,
        rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance(), this));
    if (!m_window)
        throw_last_error("Cannot create the window");
    if (m_icons.large)
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icons.large.get()));
    if (m_icons.small_icon)
        SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icons.small_icon.get()));
}

FormPeer::~FormPeer() = default;

// The frame around a client area of the form's size, its top-left at the form's Left and Top.
RECT FormPeer::frame() const
{
    const TRect& bounds = m_form.BoundsRect();
    RECT rect { 0, 0, scaled(bounds.Width(), m_scale), scaled(bounds.Height(), m_scale) };
    AdjustWindowRectEx(&rect, k_style, FALSE, k_extended_style);
    const int left = scaled(bounds.left, m_scale);
    const int top = scaled(bounds.top, m_scale);
    return { left, top, left + rect.right - rect.left, top + rect.bottom - rect.top };
}

void FormPeer::Update()
{
    SetWindowTextW(Handle(), widen(m_form.Caption()).c_str());
    const RECT rect = frame();
    SetWindowPos(Handle(), nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
        SWP_NOZORDER | SWP_NOACTIVATE);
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
    ShowWindow(Handle(), m_form.WindowState() == TWindowState::wsMaximized ? SW_SHOWMAXIMIZED : m_form.WindowState() == TWindowState::wsMinimized ? SW_SHOWMINIMIZED
                                                                                                                                                  : SW_SHOWNORMAL);
    UpdateWindow(Handle());
}

void FormPeer::Hide()
{
    ShowWindow(Handle(), SW_HIDE);
}

LRESULT CALLBACK FormPeer::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    FormPeer* peer = window_peer<FormPeer>(window, message, lparam);
    return peer ? peer->handle(window, message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
}

LRESULT FormPeer::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CLOSE:
        // The layer decides: the main form ends the program, another hides.
        Application->Dispatch(m_form, [this] { m_form.Close(); });
        return 0;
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
        m_form.DialogKey(TDialogKey::Enter);
    else if (LOWORD(wparam) == IDCANCEL)
        m_form.DialogKey(TDialogKey::Escape);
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
