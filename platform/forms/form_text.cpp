/*
 * Turns the readable text of a form description into a TFormNode tree, and prints a tree back in
 * the same syntax. TTextParser walks the text line by line: next_line yields each non-blank line
 * as a TLine cursor, parse reads the root, parse_object recurses for each nested object until its
 * 'end', and parse_property with parse_value and its helpers reads one property per line. The
 * parser's only state is the offset of the next unread line and the number of the last line read,
 * which every error message carries. Printing keeps no state: print_node writes a node's
 * properties, then its children, two spaces deeper.
 */
#include "form_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ascii.h"

namespace {

// Longest instance name, class name, property name (after its dotted parts are joined), identifier
// or set element that checked_name lets through.
constexpr std::size_t k_name_max = 255;
// The TTextParser constructor removes this once from the start of the text, so a file saved with a
// UTF-8 byte order mark parses the same as one without.
constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

bool is_space(char c)
{
    // Only space and tab: next_line has already cut the '\n' and any trailing '\r', so any other
    // control byte on a line is reported as unexpected text.
    return c == ' ' || c == '\t';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_name_start(char c)
{
    // ASCII only, so a name can never hold a byte of a multi-byte UTF-8 character.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_name_char(char c)
{
    return is_name_start(c) || is_digit(c);
}

void append_utf8(std::string& out, std::uint32_t code)
{
    // Callers pass at most 0x10FFFF and no surrogate. Example: 233 (0xE9) takes the two-byte
    // branch and gives 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
            minimum = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) in lead position, or a lead of 0xF8 or above, is
            // never valid.
            return false;
        }
        // Cannot underflow because the loop guarantees i < size; a sequence cut off by the end of
        // the text is rejected.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Catches overlong forms by comparing with the smallest code the length may carry: C0 80
        // decodes to 0, below 0x80, and is refused. Leads 0xF5 to 0xF7 pass the mask but always
        // decode above 0x10FFFF.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// A cursor over one line, without its line break.
class TLine {
public:
    TLine(std::string_view text, int number)
        : m_text(text)
        , m_number(number) {}

    int number() const { return m_number; }

    void skip_space()
    {
        while (m_pos < m_text.size() && is_space(m_text[m_pos]))
            ++m_pos;
    }

    bool at_end() const { return m_pos == m_text.size(); }
    // Returns '\0' at the end, which no classifier accepts, so the scanning loops stop there
    // without their own bounds check.
    char peek() const { return at_end() ? '\0' : m_text[m_pos]; }
    // Unchecked: every caller has first seen at_end be false or peek return a non-null character.
    char next() { return m_text[m_pos++]; }

    bool take(char c)
    {
        if (at_end() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    // A name (letters, digits, underscores, not starting with a digit), or
    // nothing when none starts here.
    std::string_view name()
    {
        // An empty view means no name starts at the cursor; callers treat it as a syntax error or
        // a fall-through, never as a name.
        if (!is_name_start(peek()))
            return {};
        const std::size_t start = m_pos;
        while (is_name_char(peek()))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // The rest of the line holds nothing but spaces.
    bool only_space_left()
    {
        skip_space();
        return at_end();
    }

    // What follows the cursor is "=" after optional spaces, without moving.
    bool equals_sign_follows() const
    {
        // Lets a property called object or end (as in "End = 3") be read as a property and not as
        // a keyword.
        std::size_t i = m_pos;
        while (i < m_text.size() && is_space(m_text[i]))
            ++i;
        return i < m_text.size() && m_text[i] == '=';
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    // The 1-based line in the whole text, blank lines included, used in error messages.
    int m_number;
};

class TTextParser {
public:
    TTextParser(std::string_view text, std::string_view source_name)
        : m_text(text)
        , m_source_name(source_name)
    {
        if (m_text.starts_with(k_byte_order_mark))
            m_text.remove_prefix(k_byte_order_mark.size());
    }

    TFormNode parse()
    {
        std::optional<TLine> line = next_line();
        if (!line)
            fail(std::max(m_line, 1), "expected 'object', the description is empty");
        line->skip_space();
        const std::string_view keyword = line->name();
        if (!ascii_iequals(keyword, "object") || line->equals_sign_follows())
            fail(line->number(), "expected 'object' at the start of the description");
        TFormNode root = parse_object(*line, 1);
        // Any non-blank line after the root's 'end' is an error, so a text holds exactly one root
        // object.
        if (std::optional<TLine> extra = next_line())
            fail(extra->number(), "unexpected text after the end of " + describe(root));
        return root;
    }

private:
    [[noreturn]] void fail(int line, const std::string& cause) const
    {
        const std::string where = m_source_name.empty() ? "line " + std::to_string(line)
                                                        : std::string(m_source_name) + ":" + std::to_string(line);
        throw EReadError(where + ": " + cause);
    }

    // Error messages name a component by its instance name, or by its class when it has none.
    static std::string describe(const TFormNode& node) { return node.name.empty() ? node.class_name : node.name; }

    // The next line that holds more than spaces, or nothing at the end of the text.
    std::optional<TLine> next_line()
    {
        while (m_rest_start < m_text.size()) {
            // find returns npos when the last line has no '\n'; min clamps that to the end of the
            // text.
            const std::size_t end = std::min(m_text.find('\n', m_rest_start), m_text.size());
            std::string_view text = m_text.substr(m_rest_start, end - m_rest_start);
            // On the last line this lands one past the end, which ends the loop on the next call.
            m_rest_start = end + 1;
            // Counted for blank lines too, so reported numbers match the file's lines.
            ++m_line;
            if (text.ends_with('\r'))
                text.remove_suffix(1);
            TLine line(text, m_line);
            // only_space_left moved the probe's cursor, so a fresh TLine starting at column 0 is
            // returned.
            if (!line.only_space_left())
                return TLine(text, m_line);
        }
        return std::nullopt;
    }

    std::string checked_name(const TLine& line, std::string_view name, const std::string& what) const
    {
        if (name.size() > k_name_max)
            fail(line.number(), what + " is longer than " + std::to_string(k_name_max) + " bytes");
        return std::string(name);
    }

    // Parses from just after the keyword "object" to the matching "end".
    TFormNode parse_object(TLine& header, int depth)
    {
        // The root is depth 1; a nested object deeper than k_form_max_depth is refused here, as
        // the binary writer would refuse it.
        if (depth > k_form_max_depth)
            fail(header.number(), "nesting deeper than " + std::to_string(k_form_max_depth) + " levels");
        TFormNode node;
        header.skip_space();
        const std::string_view first = header.name();
        if (first.empty())
            fail(header.number(), "expected a name after 'object'");
        header.skip_space();
        // "object Form1: TForm1" gives name Form1 and class TForm1; without the colon, "object
        // TImage" gives an unnamed TImage.
        if (header.take(':')) {
            node.name = checked_name(header, first, "the instance name");
            header.skip_space();
            const std::string_view class_name = header.name();
            if (class_name.empty())
                fail(header.number(), "expected a class name after '" + node.name + ":'");
            node.class_name = checked_name(header, class_name, "the class name of " + node.name);
        } else {
            node.class_name = checked_name(header, first, "the class name");
        }
        if (!header.only_space_left())
            fail(header.number(), "unexpected text after the class name " + node.class_name);

        for (;;) {
            std::optional<TLine> line = next_line();
            // The text ran out before this object's 'end'; m_line is then the last line of the
            // text.
            if (!line)
                fail(std::max(m_line, 1), "missing 'end' of " + describe(node));
            line->skip_space();
            const std::string_view word = line->name();
            if (word.empty())
                fail(line->number(), "expected a property, 'object' or 'end' in " + describe(node));
            // A word is a keyword (compared without regard to case) only when no '=' follows, so
            // "end = 1" and "object = 1" fall through to parse_property.
            if (!line->equals_sign_follows()) {
                if (ascii_iequals(word, "end")) {
                    if (!line->only_space_left())
                        fail(line->number(), "unexpected text after 'end' of " + describe(node));
                    return node;
                }
                if (ascii_iequals(word, "object")) {
                    // The child consumes its own lines through its 'end', after which this loop
                    // reads this node's next line.
                    node.children.push_back(parse_object(*line, depth + 1));
                    continue;
                }
            }
            // Properties and children go into separate vectors, so the order in which they were
            // interleaved in the text is not kept.
            node.properties.push_back(parse_property(*line, word));
        }
    }

    TFormProperty parse_property(TLine& line, std::string_view first_part)
    {
        std::string name(first_part);
        // Dotted names set a property of a property, such as Font.Name.
        while (line.take('.')) {
            const std::string_view part = line.name();
            if (part.empty())
                fail(line.number(), "expected a name after '.' in property name " + name);
            name += '.';
            name += part;
        }
        TFormProperty property;
        // The limit applies to the joined name, so "Font.Name" counts nine bytes.
        property.name = checked_name(line, name, "a property name");
        line.skip_space();
        if (!line.take('='))
            fail(line.number(), "expected '=' after property name " + property.name);
        line.skip_space();
        property.value = parse_value(line, property.name);
        if (!line.only_space_left())
            fail(line.number(), "unexpected text after the value of " + property.name);
        return property;
    }

    TFormValue parse_value(TLine& line, const std::string& property)
    {
        const char c = line.peek();
        // A leading '-' or digit chooses an integer; trailing text such as "12px" is left on the
        // line and reported by parse_property as unexpected text.
        if (is_digit(c) || c == '-')
            return TFormValue::of_integer(parse_integer(line, property));
        if (c == '\'' || c == '#')
            return TFormValue::of_string(parse_string(line, property));
        if (line.take('['))
            return TFormValue::of_set(parse_set(line, property));
        const std::string_view word = line.name();
        if (word.empty())
            fail(line.number(), "expected a value after '=' in property " + property);
        // True and False match in any case, so an identifier spelled true can never be stored.
        if (ascii_iequals(word, "True"))
            return TFormValue::of_boolean(true);
        if (ascii_iequals(word, "False"))
            return TFormValue::of_boolean(false);
        return TFormValue::of_identifier(checked_name(line, word, "the identifier in property " + property));
    }

    std::int32_t parse_integer(TLine& line, const std::string& property)
    {
        const bool negative = line.take('-');
        if (!is_digit(line.peek()))
            fail(line.number(), "expected digits after '-' in property " + property);
        // Accumulating the magnitude in 64 bits, stopped just past the 32-bit
        // range, keeps any run of digits from overflowing.
        constexpr std::int64_t k_limit = std::int64_t { 1 } << 31;
        std::int64_t magnitude = 0;
        while (is_digit(line.peek())) {
            // Clamping to k_limit + 1 keeps the magnitude below 2^31 + 2 before each multiply, so
            // even a long run of digits stays far inside 64 bits. Example: "-2147483648" gives
            // -2^31 and is accepted; "2147483648" gives 2^31, above k_limit - 1, and fails.
            magnitude = magnitude * 10 + (line.next() - '0');
            if (magnitude > k_limit)
                magnitude = k_limit + 1;
        }
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (value < -k_limit || value > k_limit - 1)
            fail(line.number(), "integer out of range in property " + property);
        return static_cast<std::int32_t>(value);
    }

    std::string parse_string(TLine& line, const std::string& property)
    {
        std::string text;
        for (;;) {
            // A string is a run of quoted parts and #NNN codes written next to each other:
            // 'It''s'#13#10 gives It's followed by CR and LF.
            if (line.take('\'')) {
                for (;;) {
                    if (line.at_end())
                        fail(line.number(), "unterminated string in property " + property);
                    const char c = line.next();
                    if (c == '\'') {
                        // A doubled quote stands for one quote and stays in the string; a single
                        // quote closes the part.
                        if (!line.take('\''))
                            break;
                    }
                    text.push_back(c);
                }
            } else if (line.take('#')) {
                if (!is_digit(line.peek()))
                    fail(line.number(), "expected a character code after '#' in property " + property);
                std::uint32_t code = 0;
                while (is_digit(line.peek())) {
                    code = code * 10 + static_cast<std::uint32_t>(line.next() - '0');
                    // Checked after each digit, so the code never goes past 0x10FFFF * 10 + 9 and
                    // cannot wrap an unsigned 32-bit value.
                    if (code > 0x10FFFF)
                        fail(line.number(), "character code out of range in property " + property);
                }
                if (code >= 0xD800 && code <= 0xDFFF)
                    fail(line.number(), "character code #" + std::to_string(code) + " is a surrogate in property " + property);
                append_utf8(text, code);
            } else {
                break;
            }
        }
        // Bytes between quotes are copied as they are, so the assembled string is checked whole;
        // #NNN parts always append well-formed UTF-8.
        if (!is_valid_utf8(text))
            fail(line.number(), "invalid UTF-8 in the string of property " + property);
        return text;
    }

    // Parses from just after '[' to the matching ']'.
    std::vector<std::string> parse_set(TLine& line, const std::string& property)
    {
        std::vector<std::string> elements;
        line.skip_space();
        // "[]" gives the empty set. Elements must be names; a repeated element is kept twice.
        if (line.take(']'))
            return elements;
        for (;;) {
            if (line.at_end())
                fail(line.number(), "unterminated set in property " + property);
            const std::string_view element = line.name();
            if (element.empty())
                fail(line.number(), "expected an element name in the set of property " + property);
            elements.push_back(checked_name(line, element, "an element in the set of property " + property));
            line.skip_space();
            if (line.take(']'))
                return elements;
            // A set must close on the same line as it opens.
            if (line.at_end())
                fail(line.number(), "unterminated set in property " + property);
            if (!line.take(','))
                fail(line.number(), "expected ',' or ']' after " + elements.back() + " in the set of property " + property);
            line.skip_space();
        }
    }

    // Only a view of the caller's text: the tree stores copies of every name and value, so it
    // outlives the text, but the parser does not.
    std::string_view m_text;
    std::string_view m_source_name;
    std::size_t m_rest_start = 0;
    int m_line = 0;
};

// Printable bytes go inside quotes with each quote doubled, and control bytes (below 0x20 and
// 0x7F) as #NNN outside them. Example: a, LF, b becomes 'a'#10'b'. Bytes of 0x80 and up are
// written raw, so UTF-8 text parses back unchanged.
void print_string(std::string& out, std::string_view text)
{
    if (text.empty()) {
        out += "''";
        return;
    }
    bool quoted = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            if (quoted)
                out += '\'';
            quoted = false;
            out += '#';
            out += std::to_string(byte);
            continue;
        }
        if (!quoted)
            out += '\'';
        quoted = true;
        out += c;
        if (c == '\'')
            out += '\'';
    }
    if (quoted)
        out += '\'';
}

void print_value(std::string& out, const TFormValue& value)
{
    switch (value.kind) {
    case TFormValue::Kind::integer:
        // to_string puts a '-' before negatives, which parse_value reads back as an integer.
        out += std::to_string(value.integer);
        break;
    case TFormValue::Kind::boolean:
        out += value.boolean ? "True" : "False";
        break;
    case TFormValue::Kind::identifier:
        // Identifiers and set elements are written as stored and are not checked here against the
        // name rules.
        out += value.text;
        break;
    case TFormValue::Kind::string:
        print_string(out, value.text);
        break;
    case TFormValue::Kind::set:
        out += '[';
        for (std::size_t i = 0; i < value.elements.size(); ++i) {
            if (i > 0)
                out += ", ";
            out += value.elements[i];
        }
        out += ']';
        break;
    }
}

void print_node(std::string& out, const TFormNode& node, std::size_t indent)
{
    out.append(indent, ' ');
    out += "object ";
    // An unnamed node prints as "object TClass", which parse_object reads back as unnamed.
    if (!node.name.empty())
        out += node.name + ": ";
    out += node.class_name + "\n";
    for (const TFormProperty& property : node.properties) {
        out.append(indent + 2, ' ');
        out += property.name + " = ";
        print_value(out, property.value);
        out += '\n';
    }
    // Children are printed after all of the node's properties, one level (two spaces) deeper.
    for (const TFormNode& child : node.children)
        print_node(out, child, indent + 2);
    out.append(indent, ' ');
    out += "end\n";
}

}

TFormNode parse_form_text(std::string_view text, std::string_view source_name)
{
    // A parser serves one text; parse reads it from its first line.
    return TTextParser(text, source_name).parse();
}

std::string print_form_text(const TFormNode& root)
{
    std::string out;
    print_node(out, root, 0);
    return out;
}
