/*
 * Converts between a TFormNode tree and the binary form stream. A stream is the signature followed
 * by one component, written recursively: its class name and instance name as length-prefixed short
 * strings, then each property as a name, a type byte and a value, then a zero byte, its children
 * and another zero byte. TStreamReader walks the bytes with one position and checks each length
 * before reading. TStreamWriter appends to one string in the same order and refuses trees that the
 * reader would reject. Both stop at k_form_max_depth levels of nesting.
 */
#include "form_stream.h"

#include <algorithm>
#include <limits>

namespace {

// The first bytes of a stream; they are written first and checked before anything else.
constexpr std::string_view k_signature = "TPF0";
constexpr std::string_view k_read_prefix = "Invalid form stream: ";
constexpr std::string_view k_write_prefix = "Cannot write form stream: ";
// A short string's length fits in its one leading byte, so 255 is its longest.
constexpr std::size_t k_short_string_max = 255;

constexpr std::uint8_t k_type_int8 = 2;
constexpr std::uint8_t k_type_int16 = 3;
constexpr std::uint8_t k_type_int32 = 4;
constexpr std::uint8_t k_type_short_string = 6;
constexpr std::uint8_t k_type_identifier = 7;
constexpr std::uint8_t k_type_false = 8;
constexpr std::uint8_t k_type_true = 9;
// Element names as short strings, up to an empty one.
constexpr std::uint8_t k_type_set = 11;
constexpr std::uint8_t k_type_long_string = 12;
constexpr std::uint8_t k_type_utf8_string = 20;

// Names a node for messages: its instance name, or "an unnamed TButton" when it has none.
std::string describe(const TFormNode& node)
{
    return node.name.empty() ? "an unnamed " + node.class_name : node.name;
}

// Where a component sits, for messages written before its own names are known.
std::string position(const TFormNode* parent)
{
    return parent ? "a child of " + describe(*parent) : std::string("the root component");
}

// For example, 1 gives "1 byte" and 3 gives "3 bytes".
std::string count_of_bytes(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

class TStreamReader {
public:
    explicit TStreamReader(std::span<const std::byte> bytes)
        : m_bytes(bytes) {}

    // The root must use up all the bytes: with three bytes left over, the message reads "3 bytes
    // after the end of Form1".
    TFormNode read()
    {
        check_signature();
        TFormNode root = read_component(nullptr, 1);
        if (m_pos != m_bytes.size())
            fail(count_of_bytes(m_bytes.size() - m_pos) + " after the end of " + describe(root), m_pos);
        return root;
    }

private:
    // Each read failure is an EReadError that carries the read prefix and the offset where the
    // failing item started.
    [[noreturn]] static void fail(const std::string& what, std::size_t offset)
    {
        throw EReadError(std::string(k_read_prefix) + what + " (offset " + std::to_string(offset) + ")");
    }

    // Written as a subtraction so that a huge count cannot overflow; this relies on m_pos never
    // passing the end.
    bool has(std::size_t count) const { return count <= m_bytes.size() - m_pos; }
    std::uint8_t byte_at(std::size_t offset) const { return std::to_integer<std::uint8_t>(m_bytes[offset]); }

    // The order of the checks picks the message. A byte that differs from the signature gives "bad
    // signature", even in a short stream; no bytes at all give "empty"; a matching but short
    // prefix such as "TP" ends inside the signature.
    void check_signature()
    {
        const std::size_t available = std::min(m_bytes.size(), k_signature.size());
        for (std::size_t i = 0; i < available; ++i)
            if (byte_at(i) != static_cast<std::uint8_t>(k_signature[i]))
                throw EReadError(std::string(k_read_prefix) + "bad signature");
        if (m_bytes.empty())
            throw EReadError(std::string(k_read_prefix) + "empty");
        if (available < k_signature.size())
            fail("ends inside the signature", 0);
        m_pos = k_signature.size();
    }

    // `where` builds the name of what is being read only when a message needs it.
    template<typename TWhere>
    std::string read_short_string(std::size_t start, TWhere where)
    {
        // The length byte is checked before it is read, then the whole string is checked against
        // it: a length byte of 5 needs six bytes left.
        if (!has(1) || !has(std::size_t { 1 } + byte_at(m_pos)))
            fail("ends inside " + where(), start);
        const std::size_t length = byte_at(m_pos);
        std::string text = text_at(m_pos + 1, length);
        m_pos += 1 + length;
        return text;
    }

    std::string text_at(std::size_t offset, std::size_t length) const
    {
        return { reinterpret_cast<const char*>(m_bytes.data() + offset), length };
    }

    template<typename TWhere>
    std::uint32_t read_unsigned(std::size_t count, std::size_t start, TWhere where)
    {
        if (!has(count))
            fail("ends inside the value of " + where(), start);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= std::uint32_t { byte_at(m_pos + i) } << (8 * i);
        m_pos += count;
        return value;
    }

    TFormNode read_component(const TFormNode* parent, int depth)
    {
        const std::size_t start = m_pos;
        // The root is read at depth 1, so the recursion stops after k_form_max_depth levels
        // however deeply a stream nests.
        if (depth > k_form_max_depth)
            fail("nesting deeper than " + std::to_string(k_form_max_depth) + " levels", start);
        TFormNode node;
        node.class_name = read_short_string(start, [&] { return "the class name of " + position(parent); });
        // A zero byte ends a children list, so a component cannot start with an empty class name;
        // refusing one here keeps the two meanings apart.
        if (node.class_name.empty())
            fail("empty class name of " + position(parent), start);
        node.name = read_short_string(m_pos, [&] {
            return "the instance name of " + (parent ? "a " + node.class_name + " in " + describe(*parent) : "the root " + node.class_name);
        });
        read_properties(node);
        // Children follow until a zero byte, which the increment after the loop consumes.
        for (;;) {
            if (!has(1))
                fail("ends inside the children of " + describe(node), m_pos);
            if (byte_at(m_pos) == 0)
                break;
            node.children.push_back(read_component(&node, depth + 1));
        }
        ++m_pos;
        return node;
    }

    // Properties are read until a zero byte. The writer refuses empty property names, so in its
    // streams a name's length byte can never be taken for the terminator.
    void read_properties(TFormNode& node)
    {
        for (;;) {
            if (!has(1))
                fail("ends inside the properties of " + describe(node), m_pos);
            if (byte_at(m_pos) == 0)
                break;
            TFormProperty property;
            property.name = read_short_string(m_pos, [&] { return "a property name of " + describe(node); });
            property.value = read_value(node, property.name);
            node.properties.push_back(std::move(property));
        }
        ++m_pos;
    }

    TFormValue read_value(const TFormNode& node, const std::string& property)
    {
        const std::size_t start = m_pos;
        const auto where = [&] { return "property " + property + " of " + describe(node); };
        if (!has(1))
            fail("ends before the value of " + where(), start);
        const std::uint8_t type = byte_at(m_pos++);
        switch (type) {
        case k_type_int8:
            // Each width is cast back through its signed type, so the one byte 0xFF reads as -1
            // and the two bytes C8 00 read as 200.
            return TFormValue::of_integer(static_cast<std::int8_t>(read_unsigned(1, start, where)));
        case k_type_int16:
            return TFormValue::of_integer(static_cast<std::int16_t>(read_unsigned(2, start, where)));
        case k_type_int32:
            return TFormValue::of_integer(static_cast<std::int32_t>(read_unsigned(4, start, where)));
        case k_type_false:
            return TFormValue::of_boolean(false);
        case k_type_true:
            return TFormValue::of_boolean(true);
        case k_type_short_string:
            return TFormValue::of_string(read_short_string(start, [&] { return "the value of " + where(); }));
        case k_type_identifier: {
            std::string identifier = read_short_string(start, [&] { return "the value of " + where(); });
            // An empty identifier is refused here, as the writer refuses to write one.
            if (identifier.empty())
                fail("empty identifier in " + where(), start);
            return TFormValue::of_identifier(std::move(identifier));
        }
        case k_type_set:
            return TFormValue::of_set(read_set(where));
        case k_type_long_string:
        // Both string types become a plain string; the writer chooses between them again from the
        // bytes.
        case k_type_utf8_string: {
            const std::uint32_t length = read_unsigned(4, start, where);
            // Checked before anything is allocated, so a forged length costs nothing.
            if (!has(length))
                fail("ends inside the value of " + where() + ": its length is " + std::to_string(length)
                        + " but " + count_of_bytes(m_bytes.size() - m_pos) + " are left",
                    start);
            std::string text = text_at(m_pos, length);
            m_pos += length;
            return TFormValue::of_string(std::move(text));
        }
        default:
            fail("unknown value type " + std::to_string(type) + " in " + where(), start);
        }
    }

    template<typename TWhere>
    std::vector<std::string> read_set(TWhere where)
    {
        std::vector<std::string> elements;
        for (;;) {
            // Elements run until an empty short string, i.e. a single zero byte, so a set with no
            // elements is stored as that byte alone.
            std::string element = read_short_string(m_pos, [&] { return "the set of " + where(); });
            if (element.empty())
                return elements;
            elements.push_back(std::move(element));
        }
    }

    std::span<const std::byte> m_bytes;
    std::size_t m_pos = 0;
};

class TStreamWriter {
public:
    // The writer is used once: the output is moved out, which leaves m_out valid but unspecified.
    std::string write(const TFormNode& root)
    {
        m_out.append(k_signature);
        write_component(root, nullptr, 1);
        return std::move(m_out);
    }

private:
    // Write failures raise a plain Exception with the write prefix, not an EReadError.
    [[noreturn]] static void fail(const std::string& what)
    {
        throw Exception(std::string(k_write_prefix) + what);
    }

    void put(std::uint8_t byte) { m_out.push_back(static_cast<char>(byte)); }

    void put_unsigned(std::uint32_t value, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            put(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    template<typename TWhat>
    void put_short_string(std::string_view text, TWhat what)
    {
        if (text.size() > k_short_string_max)
            fail(what() + " is longer than " + std::to_string(k_short_string_max) + " bytes");
        put(static_cast<std::uint8_t>(text.size()));
        m_out.append(text);
    }

    void write_component(const TFormNode& node, const TFormNode* parent, int depth)
    {
        // The writer refuses what the reader would refuse on depth and on an empty class name, so
        // a stream it writes is never rejected for these reasons.
        if (depth > k_form_max_depth)
            fail("nesting deeper than " + std::to_string(k_form_max_depth) + " levels at " + describe(node));
        if (node.class_name.empty())
            fail("empty class name of " + position(parent));
        put_short_string(node.class_name, [&] { return "the class name of " + describe(node); });
        put_short_string(node.name, [&] { return "the instance name of a " + node.class_name; });
        for (const TFormProperty& property : node.properties)
            write_property(node, property);
        // The two zero bytes end the property list and the children list, as read_properties and
        // read_component expect.
        put(0);
        for (const TFormNode& child : node.children)
            write_component(child, &node, depth + 1);
        put(0);
    }

    void write_property(const TFormNode& node, const TFormProperty& property)
    {
        const auto where = [&] { return "property " + property.name + " of " + describe(node); };
        // An empty name would be written as a zero length byte, which the reader takes as the end
        // of the properties.
        if (property.name.empty())
            fail("empty property name in " + describe(node));
        put_short_string(property.name, [&] { return "the name of " + where(); });
        const TFormValue& value = property.value;
        switch (value.kind) {
        case TFormValue::Kind::integer:
            write_integer(value.integer);
            break;
        case TFormValue::Kind::boolean:
            put(value.boolean ? k_type_true : k_type_false);
            break;
        case TFormValue::Kind::identifier:
            if (value.text.empty())
                fail("empty identifier in " + where());
            put(k_type_identifier);
            put_short_string(value.text, [&] { return "the identifier in " + where(); });
            break;
        case TFormValue::Kind::string:
            write_string(value.text, where);
            break;
        case TFormValue::Kind::set:
            put(k_type_set);
            for (const std::string& element : value.elements) {
                // Written, an empty element would read back as the end of the set.
                if (element.empty())
                    fail("empty element in the set of " + where());
                put_short_string(element, [&] { return "an element in the set of " + where(); });
            }
            put(0);
            break;
        }
    }

    // Picks the narrowest width that holds the value: 100 takes one byte, 200 takes two (C8 00)
    // and 70000 takes four. The reader's signed casts give the same numbers back.
    void write_integer(std::int32_t value)
    {
        if (value >= std::numeric_limits<std::int8_t>::min() && value <= std::numeric_limits<std::int8_t>::max()) {
            put(k_type_int8);
            put_unsigned(static_cast<std::uint32_t>(value), 1);
        } else if (value >= std::numeric_limits<std::int16_t>::min()
            && value <= std::numeric_limits<std::int16_t>::max()) {
            put(k_type_int16);
            put_unsigned(static_cast<std::uint32_t>(value), 2);
        } else {
            put(k_type_int32);
            put_unsigned(static_cast<std::uint32_t>(value), 4);
        }
    }

    template<typename TWhere>
    void write_string(std::string_view text, TWhere where)
    {
        // Bytes all below 0x80, at most 255 of them, make a short string. A longer all-ASCII text
        // becomes a long string with a four-byte length. A text with any byte at or above 0x80,
        // such as "café" in UTF-8, becomes a UTF-8 string whatever its length.
        const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii && text.size() <= k_short_string_max) {
            put(k_type_short_string);
            put_short_string(text, where);
            return;
        }
        // The length must fit in the four-byte prefix.
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            fail("the value of " + where() + " is longer than 4 GiB");
        put(ascii ? k_type_long_string : k_type_utf8_string);
        put_unsigned(static_cast<std::uint32_t>(text.size()), 4);
        m_out.append(text);
    }

    std::string m_out;
};

}

TFormNode read_form_stream(std::span<const std::byte> bytes)
{
    return TStreamReader(bytes).read();
}

TFormNode read_form_stream(std::string_view bytes)
{
    // Views the characters as bytes without copying them.
    return read_form_stream(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

std::string write_form_stream(const TFormNode& root)
{
    return TStreamWriter().write(root);
}
