#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "object.h"

struct TFormValue;

// An object with a name that may own other components. An owner destroys what it owns.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner = nullptr) noexcept
        : m_owner(owner) {}

    TComponent* Owner() const noexcept { return m_owner; }
    const std::string& Name() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // Takes ownership; the component's owner becomes this one.
    template<typename T>
    T& InsertComponent(std::unique_ptr<T> component)
    {
        T& inserted = *component;
        inserted.m_owner = this;
        m_components.push_back(std::move(component));
        return inserted;
    }

    // Sets a property named in a stored description; false when the class has none of that name.
    virtual bool SetPublishedProperty(std::string_view name, const TFormValue& value);
    // The event of that name, to bind a handler to; nullptr when the class has none.
    virtual TNotifyEvent* PublishedEvent(std::string_view name);

private:
    TComponent* m_owner = nullptr;
    std::string m_name;
    std::vector<std::unique_ptr<TComponent>> m_components;
};
