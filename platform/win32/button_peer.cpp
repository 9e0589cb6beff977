#include <string>
#include <utility>

#include "display.h"
#include "form_peer.h"
#include "label_font.h"
#include "platform/button.h"
#include "platform/os/windows/wide_string.h"
#include "platform/window_events.h"
#include "scale.h"

namespace win32 {

namespace {

// A caption is shown as stored: a button would underline the letter after an
// ampersand, unless the ampersand is doubled.
std::wstring literal_caption(std::string_view caption)
{
    std::wstring text;
    for (wchar_t c : widen(caption)) {
        if (c == L'&')
            text += c;
        text += c;
    }
    return text;
}

// What a push button's face leaves its label, in the layer's pixels on each
// side: across, its frame and a pixel (three), the focus rectangle's line and
// a pixel clear of it, so that no letter stands against the dotted line;
// down, the frame and the focus rectangle.
constexpr int k_label_margin_x = 5;
constexpr int k_label_margin_y = 3;

// The system's own push button. It presses with the mouse and, focused, with
// Space; the form's dialog handling gives it Enter and Tab.
class ButtonPeer : public TControlPeer, public CommandTarget {
public:
    ButtonPeer(TButton& button, FormPeer& form)
        : m_button(button)
        , m_form(form)
    {
        const RECT rect = form.Scaling().Layout(button.BoundsRect());
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (button.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        m_window.reset(CreateWindowExW(0, L"BUTTON", literal_caption(button.Caption()).c_str(), style, rect.left, rect.top,
            rect.right - rect.left, rect.bottom - rect.top, form.Handle(),
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(form.NextControlId())), instance(), nullptr));
        if (!m_window)
            throw_last_error("Cannot create the button");
        stack_last(m_window.get());
        set_font();
        set_command_target(m_window.get(), this);
    }
    ~ButtonPeer() override { set_command_target(m_window.get(), nullptr); }
    ButtonPeer(const ButtonPeer&) = delete;
    ButtonPeer& operator=(const ButtonPeer&) = delete;

    // Also after the form's scale changed: the bounds and the font follow it.
    void Update() override
    {
        SetWindowTextW(m_window.get(), literal_caption(m_button.Caption()).c_str());
        place_child(m_window.get(), m_button.BoundsRect(), m_form.Scaling());
        set_font();
    }

    void Invalidate() override { InvalidateRect(m_window.get(), nullptr, TRUE); }

    void SetFocus() override
    {
        m_form.RememberFocus(m_window.get());
        ::SetFocus(m_window.get());
    }

    void Clicked() override { window_events::button_pressed(m_button); }

private:
    // The form's font, unless the caption does not fit the face in it: then
    // a smaller one of the button's own. The one replaced goes after.
    void set_font()
    {
        const Scale scale = m_form.Scaling();
        const TRect& bounds = m_button.BoundsRect();
        const SIZE room { scale.Layout(bounds.right - k_label_margin_x) - scale.Layout(bounds.left + k_label_margin_x),
            scale.Layout(bounds.bottom - k_label_margin_y) - scale.Layout(bounds.top + k_label_margin_y) };
        const UniqueFont old_font = std::exchange(m_own_font, font_to_fit(m_form.Font(), widen(m_button.Caption()), room));
        const HFONT font = m_own_font ? m_own_font.get() : m_form.Font();
        SendMessageW(m_window.get(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }

    TButton& m_button;
    FormPeer& m_form;
    UniqueFont m_own_font; // outlives the window that uses it
    UniqueWindow m_window;
};

}

}

std::unique_ptr<TControlPeer> window_system::create_button_peer(TButton& button, TFormPeer& parent)
{
    return std::make_unique<win32::ButtonPeer>(button, static_cast<win32::FormPeer&>(parent));
}
