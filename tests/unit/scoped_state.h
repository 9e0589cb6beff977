#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/resources/resource_list.h"

// Tests change process-wide state only through these guards, so that they leave
// it as they found it, whatever order they run in and however often.

// An entry in ResourceList for one scope. Its name must not be registered yet,
// so that the entry found under it is this one.
class ScopedResource {
public:
    ScopedResource(std::string name, std::string_view type, std::string_view bytes)
        : m_name(std::move(name))
    {
        if (ResourceList->Find(m_name))
            throw std::logic_error("a test registers " + m_name + " twice");
        ResourceList->Add(m_name, type, { bytes });
        m_entry = ResourceList->Find(m_name);
    }
    ~ScopedResource() { ResourceList->Remove(*m_entry); }
    ScopedResource(const ScopedResource&) = delete;
    ScopedResource& operator=(const ScopedResource&) = delete;

    const std::string& name() const noexcept { return m_name; }

private:
    std::string m_name;
    const TLResource* m_entry = nullptr;
};

// A variable set to a value for one scope.
template<typename T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value)
        : m_variable(variable)
        , m_saved(std::exchange(variable, std::move(value)))
    {
    }
    ~ScopedValue() { m_variable = std::move(m_saved); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_variable;
    T m_saved;
};
