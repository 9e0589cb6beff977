#pragma once

#include "handles.h"
#include "platform/form.h"
#include "platform/geometry.h"
#include "platform/window_system.h"
#include "scale.h"
#include "window_icon.h"

class TIconGroup;

namespace win32 {

// A child control that its form's window tells when it is clicked: the form
// receives the control's notifications (WM_COMMAND) and finds the control in
// a property of the child window.
class CommandTarget {
public:
    virtual void Clicked() = 0;

protected:
    ~CommandTarget() = default;
};

// The window of a shown form: a top-level window whose frame stands at the
// form's Left and Top and whose client area has the form's size, at the scale
// of the monitor it stands on. Moved to a monitor of another density, it lays
// itself and its controls out again.
class FormPeer : public TFormPeer {
public:
    FormPeer(TForm& form, const TIconGroup& icon);
    ~FormPeer() override;
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;

    void Update() override;
    void Invalidate() override;
    void SetFocus() override;
    void Show() override;
    void Hide() override;

    HWND Handle() const noexcept { return m_window.get(); }
    // The window's scale, which its controls share; it changes when the
    // window moves to a monitor of another density.
    Scale Scaling() const noexcept { return m_scale; }
    // The controls' font at that scale.
    HFONT Font() const noexcept { return m_font.get(); }
    // A control identifier of its own for each child; 1 and 2 are IDOK and
    // IDCANCEL, which the dialog manager sends for Enter and Escape.
    int NextControlId() noexcept { return m_next_control_id++; }
    // The child that has the focus when the window is active again.
    void RememberFocus(HWND child) noexcept { m_focus = child; }

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT command(WPARAM wparam, LPARAM lparam);
    LRESULT default_button_id(HWND window) const;
    int layer_size(int pixels, int current) const noexcept;
    RECT frame(Scale scale) const;
    void place(const TFormPlacement& placement);
    void rescale(int dpi, const RECT& frame);
    void set_icons(WindowIcons icons);

    static constexpr int k_first_control_id = 100;

    TForm& m_form;
    const TIconGroup& m_icon; // the application's, which outlives its forms
    DWORD m_style;            // the frame's, as the border style and icons make it
    DWORD m_extended_style;
    TPlacement m_placement;
    // The form's Left and Top when the window was placed: while they stay, a
    // window placed by its Position, not at them, keeps its place.
    int m_placed_left;
    int m_placed_top;
    int m_system_dpi; // the density the system's metrics are given at, fixed while the program runs
    Scale m_scale;
    UniqueFont m_font;
    WindowIcons m_icons; // outlives the window that shows them
    UniqueWindow m_window;
    HWND m_focus = nullptr;
    int m_next_control_id = k_first_control_id;
};

// The control a child window stands for, or nullptr when it is not one of ours.
CommandTarget* command_target(HWND child) noexcept;
void set_command_target(HWND child, CommandTarget* target) noexcept;

// Puts a child window made for a control after its siblings. The dialog
// manager's Tab goes through the children in that order, and the layer makes
// the controls that take the focus in tab order.
void stack_last(HWND child) noexcept;

// Moves a child window to the control's bounds; the area it leaves is painted
// by its form's window.
void place_child(HWND child, const TRect& bounds, Scale scale) noexcept;

}
