/*
 * Gives the push button its names for stored descriptions and its click. Property and event
 * lookups try the button's own tables first and fall back to the base class, so names such as Left
 * or Caption still reach the control's setters.
 */
#include "button.h"

#include "platform/forms/form_node.h"
#include "platform/forms/published.h"

namespace {

constexpr TPublishedProperty<TButton> k_properties[] = {
    { "TabOrder", [](TButton& b, const TFormValue& v) { b.SetTabOrder(integer_value(v, "TabOrder")); } },
    { "Default", [](TButton& b, const TFormValue& v) { b.SetDefault(boolean_value(v, "Default")); } },
    { "Cancel", [](TButton& b, const TFormValue& v) { b.SetCancel(boolean_value(v, "Cancel")); } },
};

// OnClick is bound through a member pointer, so a handler named in a description goes into this
// button's own field.
constexpr TPublishedEvent<TButton> k_events[] = {
    { "OnClick", &TButton::OnClick },
};

}

void TButton::Click()
{
    // A button with no handler bound does nothing when clicked.
    if (OnClick)
        OnClick(*this);
}

void TButton::CreatePeer(TFormPeer& parent)
{
    m_peer = window_system::create_button_peer(*this, parent);
}

bool TButton::SetPublishedProperty(std::string_view name, const TFormValue& value)
{
    // This short-circuits: TControl is asked only when no entry here matches the name.
    return set_published_property<TButton>(*this, k_properties, name, value)
        || TControl::SetPublishedProperty(name, value);
}

TNotifyEvent* TButton::PublishedEvent(std::string_view name)
{
    if (TNotifyEvent* event = published_event<TButton>(*this, k_events, name))
        return event;
    return TControl::PublishedEvent(name);
}
