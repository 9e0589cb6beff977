#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/object.h"

struct TFormValue;

// What a class lets a stored description set. C++ has no reflection, so each
// class lists its published properties and events in a table: name → member.

template<typename C>
struct TPublishedProperty {
    std::string_view name;
    void (*set)(C& object, const TFormValue& value);
};

template<typename C>
struct TPublishedEvent {
    std::string_view name;
    TNotifyEvent C::*event;
};

// The row of that name (names compare without regard to ASCII case), or nullptr.
template<typename Row>
const Row* find_published(std::span<const Row> table, std::string_view name)
{
    for (const Row& row : table)
        if (ascii_iequals(row.name, name))
            return &row;
    return nullptr;
}

template<typename C>
bool set_published_property(C& object, std::span<const TPublishedProperty<C>> table, std::string_view name,
    const TFormValue& value)
{
    const TPublishedProperty<C>* row = find_published(table, name);
    if (!row)
        return false;
    row->set(object, value);
    return true;
}

template<typename C>
TNotifyEvent* published_event(C& object, std::span<const TPublishedEvent<C>> table, std::string_view name)
{
    const TPublishedEvent<C>* row = find_published(table, name);
    return row ? &(object.*(row->event)) : nullptr;
}

// A stored value as the type its property needs; EReadError naming the property otherwise.
std::int32_t integer_value(const TFormValue& value, std::string_view property);
bool boolean_value(const TFormValue& value, std::string_view property);
const std::string& string_value(const TFormValue& value, std::string_view property);
const std::string& identifier_value(const TFormValue& value, std::string_view property);

// An identifier that must be one of the names given (an enumeration's values), as its index.
std::size_t enumeration_value(const TFormValue& value, std::string_view property,
    std::span<const std::string_view> names);
// A set whose elements must each be one of the names given, as a mask with bit i
// for names[i]; an element named twice counts once.
unsigned set_value(const TFormValue& value, std::string_view property, std::span<const std::string_view> names);
