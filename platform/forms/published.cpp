/*
 * Converts stored form values into the C++ types that published property setters need. Each
 * accessor checks the value's kind and raises EReadError "Invalid property value: …" naming the
 * property when it differs; enumerations and sets also look each name up, without regard to ASCII
 * case, in a list the caller supplies.
 */
#include "published.h"

#include <optional>

#include "form_node.h"

namespace {

[[noreturn]] void wrong_kind(std::string_view property, const char* wanted)
{
    throw EReadError("Invalid property value: " + std::string(property) + " needs " + wanted);
}

std::optional<std::size_t> index_of(std::span<const std::string_view> names, std::string_view name)
{
    // Linear and case-insensitive; if names holds a duplicate, the first index wins.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (ascii_iequals(names[i], name))
            return i;
    return std::nullopt;
}

}

std::int32_t integer_value(const TFormValue& value, std::string_view property)
{
    if (value.kind != TFormValue::Kind::integer)
        wrong_kind(property, "an integer");
    return value.integer;
}

bool boolean_value(const TFormValue& value, std::string_view property)
{
    if (value.kind != TFormValue::Kind::boolean)
        wrong_kind(property, "True or False");
    return value.boolean;
}

const std::string& string_value(const TFormValue& value, std::string_view property)
{
    if (value.kind != TFormValue::Kind::string)
        wrong_kind(property, "a string");
    return value.text;
}

const std::string& identifier_value(const TFormValue& value, std::string_view property)
{
    if (value.kind != TFormValue::Kind::identifier)
        wrong_kind(property, "an identifier");
    return value.text;
}

std::size_t enumeration_value(const TFormValue& value, std::string_view property,
    std::span<const std::string_view> names)
{
    // The kind is checked first, so a number given for an enumeration reports "needs an
    // identifier" rather than an unknown value.
    const std::string& name = identifier_value(value, property);
    if (const std::optional<std::size_t> index = index_of(names, name))
        return *index;
    throw EReadError("Invalid property value: " + name + " is not a value of " + std::string(property));
}

unsigned set_value(const TFormValue& value, std::string_view property, std::span<const std::string_view> names)
{
    if (value.kind != TFormValue::Kind::set)
        wrong_kind(property, "a set");
    unsigned mask = 0;
    for (const std::string& element : value.elements) {
        const std::optional<std::size_t> index = index_of(names, element);
        if (!index)
            throw EReadError("Invalid property value: " + element + " is not an element of " + std::string(property));
        // Bit i stands for names[i]: with names {a, b, c}, [c, a] gives 1 << 2 | 1 << 0 = 5.
        mask |= 1u << *index;
    }
    return mask;
}
