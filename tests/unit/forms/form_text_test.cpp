/*
 * Tests that turn form description text into a TFormNode tree of class name, object name, ordered
 * properties and children, and print such a tree back as text. A table of one-property texts pins
 * down each value kind, and further tests cover layout, print-then-parse round trips and the
 * 32-level nesting limit. A second table of malformed texts checks that each EReadError names the
 * source, the line and the cause.
 */
#include "platform/forms/form_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "form_node_fixture.h"
#include "tests/unit/raised_message.h"

namespace {

// One component TX named X whose only property is P = <value text>.
std::string text_with_value(const std::string& value)
{
    return "object X: TX\n  P = " + value + "\nend\n";
}

// One row per value form: the text goes after "P = " and must parse to exactly this value.
struct TValueCase {
    const char* label;
    std::string text;
    TFormValue value;

    // Makes gtest print only the label for a failing row, not the raw bytes of the struct.
    friend void PrintTo(const TValueCase& row, std::ostream* out) { *out << row.label; }
};

class TextValue : public testing::TestWithParam<TValueCase> {};

TEST_P(TextValue, ParsesToTheValue)
{
    const TValueCase& test = GetParam();
    // The fixture builds the expected one-property node, so any difference in kind, payload or
    // surrounding tree fails.
    EXPECT_EQ(parse_form_text(text_with_value(test.text)), node_with_value(test.value));
}

// Integers cover the full int32 range and ignore leading zeros. true and false match in any case
// but only as whole words, so "Truely" stays an identifier. In quoted strings a doubled quote is
// one quote. Each #code adds that code point as UTF-8, so #128512 yields four bytes. A # inside
// quotes is literal. Sets keep element case, order and repeats, and True or False inside a set
// stays a name. The lambda gives each row its label as the test name, so labels must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Values, TextValue,
    testing::Values(
        TValueCase { "Integer", "480", TFormValue::of_integer(480) },
        TValueCase { "Negative", "-7", TFormValue::of_integer(-7) },
        TValueCase { "Int32Min", "-2147483648", TFormValue::of_integer(std::numeric_limits<std::int32_t>::min()) },
        TValueCase { "Int32Max", "2147483647", TFormValue::of_integer(std::numeric_limits<std::int32_t>::max()) },
        TValueCase { "LeadingZeros", "000000000000042", TFormValue::of_integer(42) },
        TValueCase { "TrueAnyCase", "tRUE", TFormValue::of_boolean(true) },
        TValueCase { "FalseAnyCase", "FALSE", TFormValue::of_boolean(false) },
        TValueCase { "Identifier", "Button1Click", TFormValue::of_identifier("Button1Click") },
        TValueCase { "IdentifierLikeTrue", "Truely", TFormValue::of_identifier("Truely") },
        TValueCase { "String", "'Resource'", TFormValue::of_string("Resource") },
        TValueCase { "EmptyString", "''", TFormValue::of_string("") },
        TValueCase { "DoubledQuote", "'it''s'", TFormValue::of_string("it's") },
        TValueCase { "OnlyAQuote", "''''", TFormValue::of_string("'") },
        TValueCase { "CharacterCodes", "'a'#39'b'#10", TFormValue::of_string("a'b\n") },
        TValueCase { "CodesAsUtf8", "#1047#1072", TFormValue::of_string("\u0417\u0430") },
        TValueCase { "CodeAboveBmp", "#128512", TFormValue::of_string("\U0001F600") },
        TValueCase { "HashInsideQuotes", "'#39'", TFormValue::of_string("#39") },
        TValueCase { "Utf8Literal", "'\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c'",
            TFormValue::of_string("\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c") },
        TValueCase { "TrailingSpaces", "'a'  \t", TFormValue::of_string("a") },
        TValueCase { "EmptySet", "[]", TFormValue::of_set({}) },
        TValueCase { "EmptySetWithSpaces", "[ \t ]", TFormValue::of_set({}) },
        TValueCase { "Set", "[biSystemMenu, biMinimize]", TFormValue::of_set({ "biSystemMenu", "biMinimize" }) },
        TValueCase { "SetOfOne", "[akLeft]", TFormValue::of_set({ "akLeft" }) },
        TValueCase { "SetLooseSpacing", "[ a ,b\t,  c ]", TFormValue::of_set({ "a", "b", "c" }) },
        TValueCase { "SetKeepsCaseOrderAndRepeats", "[BIHELP, a, BIHELP]", TFormValue::of_set({ "BIHELP", "a", "BIHELP" }) },
        TValueCase { "SetOfNamesLikeTrue", "[True, False]", TFormValue::of_set({ "True", "False" }) }),
    [](const testing::TestParamInfo<TValueCase>& row) { return std::string(row.param.label); });

// The text starts with a UTF-8 byte order mark and uses CRLF line ends, blank lines, a tab indent
// and no spaces around '='. 'object' and 'end' match in any case, yet End and Object followed by
// '=' are read as property names. A child with one word after 'object' takes it as its class with
// an empty name. The last 'end' needs no newline.
TEST(TextLayout, KeepsOrderAndAcceptsLooseLayout)
{
    const std::string text = "\xEF\xBB\xBF"
                             "\r\n"
                             "object Form1: TForm1\r\n"
                             "\tWidth=1\r\n"
                             "\r\n"
                             "  Left = 2\r\n"
                             "  End = 3\r\n"
                             "  Object = 4\r\n"
                             "  Font.Name = 'Sans'\r\n"
                             "  object TPanel\r\n"
                             "  END\r\n"
                             "End";
    // Properties must come back in file order, with the dotted name Font.Name kept as a single
    // name.
    const TFormNode expected {
        "TForm1",
        "Form1",
        {
            { "Width", TFormValue::of_integer(1) },
            { "Left", TFormValue::of_integer(2) },
            { "End", TFormValue::of_integer(3) },
            { "Object", TFormValue::of_integer(4) },
            { "Font.Name", TFormValue::of_string("Sans") },
        },
        { { "TPanel", "", {}, {} } },
    };
    EXPECT_EQ(parse_form_text(text), expected);
}

TEST(TextRoundTrip, PrintedTreesParseBack)
{
    // The Controls string is built with an explicit length of 12 so that its leading NUL is kept.
    // A plain const char* would stop at that NUL.
    const TFormNode tree {
        "TForm1",
        "Form1",
        {
            { "Quotes", TFormValue::of_string("'it''s'") },
            { "Controls", TFormValue::of_string(std::string("\x00tab\there\r\n\x7F", 12)) },
            { "Empty", TFormValue::of_string("") },
            { "Utf8", TFormValue::of_string("\u0417 \U0001F600") },
            { "Hashes", TFormValue::of_string("#1#") },
            { "Min", TFormValue::of_integer(std::numeric_limits<std::int32_t>::min()) },
            { "Yes", TFormValue::of_boolean(true) },
            { "No", TFormValue::of_boolean(false) },
            { "OnClick", TFormValue::of_identifier("Button1Click") },
            { "Font.Size", TFormValue::of_integer(9) },
            { "BorderIcons", TFormValue::of_set({ "biSystemMenu", "biMinimize" }) },
            { "Anchors", TFormValue::of_set({}) },
            { "One", TFormValue::of_set({ "akTop" }) },
        },
        {
            { "TPanel", "", { { "Left", TFormValue::of_integer(-1) } },
                { { "TButton", "Button1", {}, {} } } },
            { "TImage", "Image1", {}, {} },
        },
    };
    // Whatever quoting and #codes the printer picks for these strings, parsing them back must give
    // the same tree.
    EXPECT_EQ(parse_form_text(print_form_text(tree)), tree);
}

TEST(TextRoundTrip, PrintsSetsAsTheyAreWritten)
{
    const std::string text = "object Form1: TForm1\n"
                             "  BorderIcons = [biSystemMenu, biMinimize]\n"
                             "  Anchors = []\n"
                             "  One = [akTop]\n"
                             "end\n";
    // Printing the parsed text must reproduce it byte for byte: two-space indent, " = ", ", "
    // between set elements, "[]" for an empty set and a final "end\n".
    EXPECT_EQ(print_form_text(parse_form_text(text)), text);
}

TEST(TextNesting, ThirtyTwoLevelsParseAndThirtyThreeDoNot)
{
    const auto nested_text = [](int depth) {
        std::string text;
        for (int level = 0; level < depth; ++level)
            text += "object TC\n";
        for (int level = 0; level < depth; ++level)
            text += "end\n";
        return text;
    };
    TFormNode deepest = parse_form_text(nested_text(32));
    // Starts at 1 to count the root, then adds one per first child, so 32 nested objects give 32.
    int levels = 1;
    for (const TFormNode* node = &deepest; !node->children.empty(); node = &node->children.front())
        ++levels;
    EXPECT_EQ(levels, 32);
    // Without a source name the message starts with "line N: " and is compared whole.
    EXPECT_EQ(raised_message<EReadError>([&] { parse_form_text(nested_text(33)); }),
        "line 33: nesting deeper than 32 levels");
}

// Here line is the line the message must name, and cause only has to appear somewhere in the
// message.
struct TMalformedTextCase {
    const char* label;
    std::string text;
    int line;
    const char* cause;

    friend void PrintTo(const TMalformedTextCase& row, std::ostream* out) { *out << row.label; }
};

class MalformedText : public testing::TestWithParam<TMalformedTextCase> {};

TEST_P(MalformedText, RaisesReadErrorWithLineAndCause)
{
    const TMalformedTextCase& test = GetParam();
    // Passing a source name makes the message start "unit1.form:<line>: ".
    const auto message = raised_message<EReadError>([&] { parse_form_text(test.text, "unit1.form"); });
    ASSERT_TRUE(message) << "no error raised";
    EXPECT_TRUE(message->starts_with("unit1.form:" + std::to_string(test.line) + ": ")) << *message;
    EXPECT_NE(message->find(test.cause), std::string::npos) << *message;
}

INSTANTIATE_TEST_SUITE_P(Texts, MalformedText,
    testing::Values(
        TMalformedTextCase { "Empty", "", 1, "the description is empty" },
        TMalformedTextCase { "NoObject", "\n  Left = 1\n", 2, "expected 'object'" },
        TMalformedTextCase { "NoName", "object\nend\n", 1, "expected a name after 'object'" },
        TMalformedTextCase { "NoClassName", "object Form1:\nend\n", 1, "expected a class name" },
        TMalformedTextCase { "TextAfterClass", "object Form1: TForm1 x\nend\n", 1, "unexpected text after the class name TForm1" },
        TMalformedTextCase { "NoEquals", "object Form1: TForm1\n\n  Caption 'x'\nend\n", 3,
            "expected '=' after property name Caption" },
        TMalformedTextCase { "NoValue", "object Form1: TForm1\n  Left =\nend\n", 2, "expected a value after '=' in property Left" },
        TMalformedTextCase { "NotAnItem", "object Form1: TForm1\n  = 5\nend\n", 2, "expected a property, 'object' or 'end'" },
        TMalformedTextCase { "TwoValues", "object Form1: TForm1\n  Left = 1 2\nend\n", 2, "unexpected text after the value of Left" },
        TMalformedTextCase { "BareMinus", text_with_value("-"), 2, "expected digits after '-'" },
        TMalformedTextCase { "AboveInt32", text_with_value("2147483648"), 2, "integer out of range" },
        TMalformedTextCase { "BelowInt32", text_with_value("-2147483649"), 2, "integer out of range" },
        TMalformedTextCase { "ManyDigits", text_with_value("18446744073709551617"), 2, "integer out of range" },
        TMalformedTextCase { "Unterminated", text_with_value("'abc"), 2, "unterminated string in property P" },
        TMalformedTextCase { "HashWithoutCode", text_with_value("'a'#"), 2, "expected a character code after '#'" },
        TMalformedTextCase { "CodeTooLarge", text_with_value("#1114112"), 2, "character code out of range" },
        TMalformedTextCase { "Surrogate", text_with_value("#55296"), 2, "surrogate" },
        TMalformedTextCase { "InvalidUtf8", text_with_value("'\xC3('"), 2, "invalid UTF-8" },
        TMalformedTextCase { "OverlongUtf8", text_with_value("'\xC0\xAF'"), 2, "invalid UTF-8" },
        TMalformedTextCase { "LongIdentifier", text_with_value(std::string(256, 'i')), 2, "longer than 255 bytes" },
        TMalformedTextCase { "LongClassName", "object " + std::string(256, 'T') + "\nend\n", 1, "longer than 255 bytes" },
        TMalformedTextCase { "SetOnlyOpened", text_with_value("["), 2, "unterminated set in property P" },
        TMalformedTextCase { "SetUnterminated", text_with_value("[a, b"), 2, "unterminated set in property P" },
        TMalformedTextCase { "SetEndsAfterComma", text_with_value("[a, "), 2, "unterminated set in property P" },
        TMalformedTextCase { "SetLeadingComma", text_with_value("[, a]"), 2, "expected an element name in the set of property P" },
        TMalformedTextCase { "SetTrailingComma", text_with_value("[a,]"), 2, "expected an element name in the set of property P" },
        TMalformedTextCase { "SetTwoCommas", text_with_value("[a,,b]"), 2, "expected an element name in the set of property P" },
        TMalformedTextCase { "SetWithoutComma", text_with_value("[a b]"), 2, "expected ',' or ']' after a in the set of property P" },
        TMalformedTextCase { "SetOtherSeparator", text_with_value("[a; b]"), 2, "expected ',' or ']' after a in the set of property P" },
        TMalformedTextCase { "SetOfStrings", text_with_value("['a']"), 2, "expected an element name in the set of property P" },
        TMalformedTextCase { "SetOfNumbers", text_with_value("[1]"), 2, "expected an element name in the set of property P" },
        TMalformedTextCase { "SetInASet", text_with_value("[[a]]"), 2, "expected an element name in the set of property P" },
        TMalformedTextCase { "SetDottedElement", text_with_value("[a.b]"), 2, "expected ',' or ']' after a in the set of property P" },
        TMalformedTextCase { "TextAfterSet", text_with_value("[a] b"), 2, "unexpected text after the value of P" },
        TMalformedTextCase { "SetClosedOnly", text_with_value("]"), 2, "expected a value after '=' in property P" },
        TMalformedTextCase { "LongSetElement", text_with_value("[" + std::string(256, 'e') + "]"), 2,
            "an element in the set of property P is longer than 255 bytes" },
        TMalformedTextCase { "TextAfterEnd", "object Form1: TForm1\n  Left = 1\nend x\n", 3, "unexpected text after 'end' of Form1" },
        TMalformedTextCase { "MissingEnd", "object Form1: TForm1\n  object Image1: TImage\n  end\n", 3, "missing 'end' of Form1" },
        TMalformedTextCase { "SecondRoot", "object Form1: TForm1\nend\n\nobject Form2: TForm2\nend\n", 4,
            "unexpected text after the end of Form1" }),
    [](const testing::TestParamInfo<TMalformedTextCase>& row) { return std::string(row.param.label); });

TEST(TextErrors, WithoutASourceNameNameTheLine)
{
    EXPECT_EQ(raised_message<EReadError>([] { parse_form_text("object Form1: TForm1\n  Caption 'x'\nend\n"); }),
        "line 2: expected '=' after property name Caption");
}

}
