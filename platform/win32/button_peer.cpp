#include <string>

#include "display.h"
#include "form_peer.h"
#include "platform/application.h"
#include "platform/button.h"
#include "scale.h"
#include "wide_string.h"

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

// The system's own push button. It presses with the mouse and, focused, with
// Space; the form's dialog handling gives it Enter and Tab.
class ButtonPeer : public TControlPeer, public CommandTarget {
public:
    ButtonPeer(TButton& button, FormPeer& form)
        : m_button(button)
        , m_form(form)
    {
        const RECT rect = screen_rect(button.BoundsRect(), form.Scale());
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (button.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        m_window.reset(CreateWindowExW(0, L"BUTTON", literal_caption(button.Caption()).c_str(), style, rect.left, rect.top,
            rect.right - rect.left, rect.bottom - rect.top, form.Handle(),
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(form.NextControlId())), instance(), nullptr));
        if (!m_window)
            throw_last_error("Cannot create the button");
        SendMessageW(m_window.get(), WM_SETFONT, reinterpret_cast<WPARAM>(message_font()), FALSE);
        set_command_target(m_window.get(), this);
    }
    ~ButtonPeer() override { set_command_target(m_window.get(), nullptr); }
    ButtonPeer(const ButtonPeer&) = delete;
    ButtonPeer& operator=(const ButtonPeer&) = delete;

    void Update() override
    {
        SetWindowTextW(m_window.get(), literal_caption(m_button.Caption()).c_str());
        place_child(m_window.get(), m_button.BoundsRect(), m_form.Scale());
    }

    void Invalidate() override { InvalidateRect(m_window.get(), nullptr, TRUE); }

    void SetFocus() override
    {
        m_form.RememberFocus(m_window.get());
        ::SetFocus(m_window.get());
    }

    void Clicked() override
    {
        Application->Dispatch(m_button, [this] { m_button.Click(); });
    }

private:
    TButton& m_button;
    FormPeer& m_form;
    UniqueWindow m_window;
};

}

}

std::unique_ptr<TControlPeer> window_system::create_button_peer(TButton& button, TFormPeer& parent)
{
    return std::make_unique<win32::ButtonPeer>(button, static_cast<win32::FormPeer&>(parent));
}
