#pragma once

#include "control.h"

// A push button. It presses with the mouse and, when it has the focus, with
// Space or Enter.
class TButton : public TControl {
public:
    using TControl::TControl;

    // Runs OnClick as a press does.
    void Click();

    int TabOrder() const noexcept override { return m_tab_order; }
    void SetTabOrder(int tab_order) noexcept { m_tab_order = tab_order; }
    // A default button would press on Enter anywhere in its form, a cancel button on Escape.
    bool Default() const noexcept { return m_default; }
    void SetDefault(bool value) noexcept { m_default = value; }
    bool Cancel() const noexcept { return m_cancel; }
    void SetCancel(bool value) noexcept { m_cancel = value; }

    TNotifyEvent OnClick;

    bool CanFocus() const noexcept override { return true; }

    void CreatePeer(TFormPeer& parent) override;
    bool SetPublishedProperty(std::string_view name, const TFormValue& value) override;
    TNotifyEvent* PublishedEvent(std::string_view name) override;

private:
    int m_tab_order = -1;
    bool m_default = false;
    bool m_cancel = false;
};
