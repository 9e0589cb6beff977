#include "published.h"

#include "form_stream.h"

namespace {

[[noreturn]] void wrong_kind(std::string_view property, const char* wanted)
{
    throw EReadError("Invalid property value: " + std::string(property) + " needs " + wanted);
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
    const std::string& name = identifier_value(value, property);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (ascii_iequals(names[i], name))
            return i;
    throw EReadError("Invalid property value: " + name + " is not a value of " + std::string(property));
}
