/*
 * Base lookups that match no name, ending each subclass's fallback chain.
 */
#include "component.h"

bool TComponent::SetPublishedProperty(std::string_view, const TFormValue&)
{
    return false;
}

TNotifyEvent* TComponent::PublishedEvent(std::string_view)
{
    return nullptr;
}
