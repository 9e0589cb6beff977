#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/exception.h"

// A stored description as a tree, whichever codec it was read with: the binary
// stream (form_stream.h) or the readable text (form_text.h). The reader and the
// controls' property tables need only this.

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
        string,
        set
    };

    Kind kind = Kind::integer;
    std::int32_t integer = 0;
    bool boolean = false;
    std::string text;
    // A set's element names, in the order stored.
    std::vector<std::string> elements;

    static TFormValue of_integer(std::int32_t value) { return { Kind::integer, value, false, {}, {} }; }
    static TFormValue of_boolean(bool value) { return { Kind::boolean, 0, value, {}, {} }; }
    static TFormValue of_identifier(std::string name) { return { Kind::identifier, 0, false, std::move(name), {} }; }
    static TFormValue of_string(std::string value) { return { Kind::string, 0, false, std::move(value), {} }; }
    static TFormValue of_set(std::vector<std::string> elements)
    {
        return { Kind::set, 0, false, {}, std::move(elements) };
    }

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
        case Kind::set:
            return a.elements == b.elements;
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

// The deepest nesting of components a description may hold; the root is level 1.
inline constexpr int k_form_max_depth = 32;
