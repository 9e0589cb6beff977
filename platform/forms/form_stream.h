#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exception.h"

// A stored description that cannot be read: its message names what is wrong and where.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// One property value of a stored description.
struct TFormValue {
    enum class Kind {
        integer,
        boolean,
        identifier,
        string
    };

    Kind kind = Kind::integer;
    std::int32_t integer = 0;
    bool boolean = false;
    std::string text;

    static TFormValue of_integer(std::int32_t value) { return { Kind::integer, value, false, {} }; }
    static TFormValue of_boolean(bool value) { return { Kind::boolean, 0, value, {} }; }
    static TFormValue of_identifier(std::string name) { return { Kind::identifier, 0, false, std::move(name) }; }
    static TFormValue of_string(std::string value) { return { Kind::string, 0, false, std::move(value) }; }

    // Only the member that the kind uses takes part, so values built by hand
    // compare equal to the same values read from a stream.
    friend bool operator==(const TFormValue& a, const TFormValue& b)
    {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::integer:
            return a.integer == b.integer;
        case Kind::boolean:
            return a.boolean == b.boolean;
        case Kind::identifier:
        case Kind::string:
            return a.text == b.text;
        }
        return false;
    }
};

struct TFormProperty {
    std::string name;
    TFormValue value;

    friend bool operator==(const TFormProperty&, const TFormProperty&) = default;
};

// A component of a stored description. Properties keep the order they were
// stored in, because setting them in another order can give another result.
struct TFormNode {
    std::string class_name;
    std::string name;
    std::vector<TFormProperty> properties;
    std::vector<TFormNode> children;

    friend bool operator==(const TFormNode&, const TFormNode&) = default;
};

// The deepest nesting of components a stream may hold; the root is level 1.
inline constexpr int k_form_max_depth = 32;

// Reads a binary form stream ("TPF0" and one component). Any bytes either give
// a tree or raise EReadError; the result depends on the bytes alone.
TFormNode read_form_stream(std::span<const std::byte> bytes);
TFormNode read_form_stream(std::string_view bytes);

// Writes the binary form stream of a tree, choosing the smallest value type
// that holds each value. A tree the format cannot hold (an empty class name,
// property name or identifier, a name or identifier longer than 255 bytes,
// nesting deeper than k_form_max_depth) raises Exception naming it.
std::string write_form_stream(const TFormNode& root);
