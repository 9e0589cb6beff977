/*
 * Tests the binary form stream and its text form. parse_form_text and print_form_text convert
 * between text and a TFormNode tree, write_form_stream turns a tree into bytes, and
 * read_form_stream turns bytes back into a tree. As the hand-written bytes here lay it out, a
 * stream is the signature TPF0 and then a component: its class name and name, each preceded by a
 * one-byte length; its properties, each a length-prefixed name, a type byte and a payload; a zero
 * ending the properties; its children in the same layout; and a zero ending the children. The
 * tests check the program's own description against the text file, the writer and the embedded
 * copy. They then check each value encoding, the reader's errors on malformed or cut streams, and
 * the 32-level nesting limit.
 */
#include "platform/forms/form_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

#include "embedded/tform1.h"
#include "form_node_fixture.h"
#include "platform/forms/form_text.h"
#include "tests/unit/raised_message.h"

namespace {

using Kind = TFormValue::Kind;

std::string read_text_file(const char* path)
{
    // Binary mode keeps line endings as they are in the file, so the round-trip test compares the
    // exact bytes.
    std::ifstream in(path, std::ios::binary);
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros can only be used in
    // functions that return void.
    EXPECT_TRUE(in) << "cannot open " << path;
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A component TX named X holding one property P, as the writer lays it out.
constexpr char k_value_prefix[] = "TPF0\x02TX\x01X\x01P";
// 4 signature bytes, then length 2 and TX, length 1 and X, length 1 and P: 4 + 3 + 2 + 2 = 11.
static_assert(sizeof k_value_prefix - 1 == 11);

// Appends one value after the prefix, then two zero bytes that end X's property list and its child
// list. The explicit length keeps both zeros, which a plain literal would drop.
std::string stream_with_value(std::string_view value_bytes)
{
    return std::string(k_value_prefix) + std::string(value_bytes) + std::string("\0\0", 2);
}

// Components named C nested depth levels deep, each the only child of the one before.
TFormNode nested(int depth)
{
    // Builds from the innermost node outward. A depth of 1 or less gives a single node with no
    // children.
    TFormNode node { "TC", "C", {}, {} };
    for (int level = depth - 1; level >= 1; --level)
        node = TFormNode { "TC", "C", {}, { std::move(node) } };
    return node;
}

// Produces the bytes that nested(depth) should be written as.
std::string nested_stream(int depth)
{
    std::string bytes = "TPF0";
    for (int level = 1; level <= depth; ++level)
        bytes += std::string("\002TC\001C\000", 6);
    // One zero per level then closes the child lists, innermost first. Depth 2 gives 4 + 12 + 2 =
    // 18 bytes.
    bytes += std::string(static_cast<std::size_t>(depth), '\0');
    return bytes;
}

TEST(Unit1Form, HoldsTheWindowDescription)
{
    // The tree that unit1.form must parse to, with properties in file order.
    const TFormNode expected {
        "TForm1",
        "Form1",
        {
            { "Left", TFormValue::of_integer(480) },
            { "Height", TFormValue::of_integer(228) },
            { "Top", TFormValue::of_integer(218) },
            { "Width", TFormValue::of_integer(191) },
            { "Caption", TFormValue::of_string("Resource") },
            { "ClientHeight", TFormValue::of_integer(228) },
            { "ClientWidth", TFormValue::of_integer(191) },
            { "LibVersion", TFormValue::of_string("1.6.0.4") },
        },
        {
            { "TImage", "Image1",
                {
                    { "Left", TFormValue::of_integer(0) },
                    { "Height", TFormValue::of_integer(154) },
                    { "Top", TFormValue::of_integer(0) },
                    { "Width", TFormValue::of_integer(176) },
                    { "AutoSize", TFormValue::of_boolean(true) },
                },
                {} },
            { "TButton", "Button1",
                {
                    { "Left", TFormValue::of_integer(56) },
                    { "Height", TFormValue::of_integer(25) },
                    { "Top", TFormValue::of_integer(176) },
                    { "Width", TFormValue::of_integer(75) },
                    { "Caption", TFormValue::of_string("\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c") },
                    { "OnClick", TFormValue::of_identifier("Button1Click") },
                    { "TabOrder", TFormValue::of_integer(0) },
                },
                {} },
        },
    };
    // A failure prints both trees as text through the fixture's PrintTo.
    EXPECT_EQ(parse_form_text(read_text_file(UNIT1_FORM_PATH), "unit1.form"), expected);
}

TEST(Unit1Form, RoundTripsThroughTheBinaryStream)
{
    const std::string text = read_text_file(UNIT1_FORM_PATH);
    // Goes from text to tree to binary, then back to tree and text.
    const std::string binary = write_form_stream(parse_form_text(text));
    // Equal text means the printer's layout matches the file byte for byte, not only that the
    // trees are equal.
    EXPECT_EQ(print_form_text(read_form_stream(binary)), text);
}

// A set goes from the text to the binary stream and back as it was written.
TEST(SetRoundTrip, TextToBinaryAndBackIsTheSameText)
{
    const std::string text = "object Form1: TForm1\n"
                             "  BorderIcons = [biSystemMenu, biMinimize]\n"
                             "  object Image1: TImage\n"
                             "    Anchors = []\n"
                             "  end\n"
                             "end\n";
    const std::string binary = write_form_stream(parse_form_text(text));
    // Length 11 and BorderIcons, set type 11, then elements as length 12 and biSystemMenu and
    // length 10 and biMinimize, and a zero ending the set: 1 + 11 + 1 + 1 + 12 + 1 + 10 + 1 = 38
    // bytes. Octal escapes stop after three digits, whereas a hex escape such as \x0B would also
    // take the following B.
    EXPECT_NE(binary.find(std::string_view("\013BorderIcons\013\014biSystemMenu\012biMinimize\000", 38)), std::string::npos);
    // An empty set is its type byte followed at once by the terminating zero.
    EXPECT_NE(binary.find(std::string_view("\007Anchors\013\000", 10)), std::string::npos);
    EXPECT_EQ(print_form_text(read_form_stream(binary)), text);
}

TEST(Unit1Form, BinaryUsesTheExpectedValueTypes)
{
    const std::string binary = write_form_stream(parse_form_text(read_text_file(UNIT1_FORM_PATH)));
    // The signature, then length 6 and TForm1, then length 5 and Form1: 4 + 7 + 6 = 17 bytes.
    const std::string_view header("TPF0\006TForm1\005Form1", 17);
    EXPECT_TRUE(binary.starts_with(header));
    // Each piece pins one encoding. 480 = 0x01E0 is int16, type 3, low byte first. ASCII Resource
    // is a short string, type 6, length 8. true is type 9 with no payload. The Cyrillic caption is
    // UTF-8, type 20 (octal 024), with a four-byte length of 18, two bytes per letter.
    // Button1Click is an identifier, type 7.
    const std::string_view pieces[] = {
        std::string_view("\x04Left\x03\xE0\x01", 8),
        std::string_view("\007Caption\006\010Resource", 18),
        std::string_view("\010AutoSize\011", 10),
        std::string_view("\007Caption\024\022\000\000\000"
                         "\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c",
            31),
        std::string_view("\007OnClick\007\014Button1Click", 22),
    };
    // PrintToString shows the missing piece in escaped form in the failure message.
    for (const std::string_view piece : pieces)
        EXPECT_NE(binary.find(piece), std::string::npos) << testing::PrintToString(std::string(piece));
    // TabOrder's int8 0, then the ends of Button1's properties and children and of Form1's children.
    EXPECT_TRUE(binary.ends_with(std::string_view("\x08TabOrder\x02\x00\x00\x00\x00", 14)));
}

// The description the program carries, byte for byte as the format lays it out,
// written here by hand: the build's compiler and the writer must agree with it.
TEST(Unit1Form, TheEmbeddedStreamIsTheDescriptionByteForByte)
{
    // A length byte followed by the text, valid only for texts of up to 255 bytes.
    const auto name = [](std::string_view text) { return static_cast<char>(text.size()) + std::string(text); };
    // Type 2 and one byte, for values from −128 to 127.
    const auto int8 = [](int value) { return std::string { '\x02', static_cast<char>(value) }; };
    // Type 3, then the low byte and the high byte: 480 gives 0xE0, 0x01.
    const auto int16 = [](int value) { return std::string { '\x03', static_cast<char>(value & 0xff), static_cast<char>(value >> 8) }; };
    const auto string = [&](std::string_view text) { return '\x06' + name(text); };
    const std::string end(1, '\0');
    const std::string caption = "\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044c";
    // Type 20 and a four-byte little-endian length whose upper three bytes are zero, which is
    // enough for this 18-byte caption.
    const std::string utf8 = std::string { '\x14', static_cast<char>(caption.size()), 0, 0, 0 } + caption;

    // Each integer uses the smallest width that holds it. 480, 228, 218, 191, 154 and 176 exceed
    // 127 and take int16, while 0, 56, 25 and 75 fit int8. Each end closes a property list or a
    // child list. TImage has an empty child list, and the final end closes Form1's children.
    const std::string expected = "TPF0" + name("TForm1") + name("Form1")
        + name("Left") + int16(480) + name("Height") + int16(228) + name("Top") + int16(218) + name("Width") + int16(191)
        + name("Caption") + string("Resource") + name("ClientHeight") + int16(228) + name("ClientWidth") + int16(191)
        + name("LibVersion") + string("1.6.0.4") + end
        + name("TImage") + name("Image1")
        + name("Left") + int8(0) + name("Height") + int16(154) + name("Top") + int8(0) + name("Width") + int16(176)
        + name("AutoSize") + '\x09' + end + end
        + name("TButton") + name("Button1")
        + name("Left") + int8(56) + name("Height") + int8(25) + name("Top") + int16(176) + name("Width") + int8(75)
        + name("Caption") + utf8 + name("OnClick") + '\x07' + name("Button1Click") + name("TabOrder") + int8(0) + end + end
        + end;

    std::string embedded_bytes;
    // embedded::tform1 holds the stream as a sequence of pieces, which joined must equal the
    // hand-written bytes.
    for (const std::string_view piece : embedded::tform1)
        embedded_bytes += piece;
    EXPECT_EQ(embedded_bytes, expected);
}

struct TEncodingCase {
    const char* label;
    TFormValue value;
    // The type byte and payload that the writer must produce for this value, without the prefix
    // and ends that stream_with_value adds.
    std::string encoded;

    friend void PrintTo(const TEncodingCase& row, std::ostream* out) { *out << row.label; }
};

class WriterEncoding : public testing::TestWithParam<TEncodingCase> {};

// Checks both directions: the exact bytes from the writer, then the same tree back from the
// reader.
TEST_P(WriterEncoding, PicksTheSmallestTypeAndReadsBack)
{
    const TEncodingCase& test = GetParam();
    const std::string bytes = write_form_stream(node_with_value(test.value));
    EXPECT_EQ(bytes, stream_with_value(test.encoded));
    EXPECT_EQ(read_form_stream(bytes), node_with_value(test.value));
}

// 127 and −128 are the int8 limits, so 128 and −129 move to int16; −129 is 0xFF7F, written 7F FF.
// 32767 is the int16 limit, so 32768 and −32769 take int32. Strings of ASCII bytes, control bytes
// included, are short strings up to 255 bytes and long strings beyond that, type 12 with a
// four-byte length: 256 is 00 01 00 00. Any other byte, such as the C3 A9 of é, selects UTF-8.
// Sets keep their given order and repeats.
INSTANTIATE_TEST_SUITE_P(Values, WriterEncoding,
    testing::Values(
        TEncodingCase { "Zero", TFormValue::of_integer(0), std::string("\x02\x00", 2) },
        TEncodingCase { "Int8Max", TFormValue::of_integer(127), "\x02\x7F" },
        TEncodingCase { "Int8Min", TFormValue::of_integer(-128), "\x02\x80" },
        TEncodingCase { "AboveInt8", TFormValue::of_integer(128), std::string("\x03\x80\x00", 3) },
        TEncodingCase { "BelowInt8", TFormValue::of_integer(-129), "\x03\x7F\xFF" },
        TEncodingCase { "Int16Max", TFormValue::of_integer(32767), "\x03\xFF\x7F" },
        TEncodingCase { "AboveInt16", TFormValue::of_integer(32768), std::string("\x04\x00\x80\x00\x00", 5) },
        TEncodingCase { "BelowInt16", TFormValue::of_integer(-32769), "\x04\xFF\x7F\xFF\xFF" },
        TEncodingCase { "Int32Min", TFormValue::of_integer(std::numeric_limits<std::int32_t>::min()),
            std::string("\x04\x00\x00\x00\x80", 5) },
        TEncodingCase { "Int32Max", TFormValue::of_integer(std::numeric_limits<std::int32_t>::max()),
            "\x04\xFF\xFF\xFF\x7F" },
        TEncodingCase { "False", TFormValue::of_boolean(false), "\x08" },
        TEncodingCase { "True", TFormValue::of_boolean(true), "\x09" },
        TEncodingCase { "Identifier", TFormValue::of_identifier("Button1Click"), "\007\014Button1Click" },
        TEncodingCase { "EmptyString", TFormValue::of_string(""), std::string("\x06\x00", 2) },
        TEncodingCase { "AsciiUpTo255", TFormValue::of_string(std::string(255, 'a')), "\x06\xFF" + std::string(255, 'a') },
        TEncodingCase { "AsciiOver255", TFormValue::of_string(std::string(256, 'a')),
            std::string("\x0C\x00\x01\x00\x00", 5) + std::string(256, 'a') },
        TEncodingCase { "ControlBytesAreAscii", TFormValue::of_string(std::string("\x00\x7F", 2)),
            std::string("\x06\x02\x00\x7F", 4) },
        TEncodingCase { "ShortUtf8", TFormValue::of_string("\u00E9"), std::string("\x14\x02\x00\x00\x00\xC3\xA9", 7) },
        TEncodingCase { "EmptySet", TFormValue::of_set({}), std::string("\x0B\x00", 2) },
        TEncodingCase { "Set", TFormValue::of_set({ "biSystemMenu", "biMinimize" }),
            std::string("\x0B\x0C"
                        "biSystemMenu\x0A"
                        "biMinimize\x00",
                26) },
        TEncodingCase { "SetKeepsOrderAndRepeats", TFormValue::of_set({ "b", "a", "b" }), std::string("\x0B\x01\x62\x01\x61\x01\x62\x00", 8) },
        TEncodingCase { "SetElementOf255Bytes", TFormValue::of_set({ std::string(255, 'e') }),
            "\x0B\xFF" + std::string(255, 'e') + std::string(1, '\0') }),
    [](const testing::TestParamInfo<TEncodingCase>& row) { return std::string(row.param.label); });

struct TDecodingCase {
    const char* label;
    std::string encoded;
    TFormValue value;

    friend void PrintTo(const TDecodingCase& row, std::ostream* out) { *out << row.label; }
};

class ReaderDecoding : public testing::TestWithParam<TDecodingCase> {};

// The writer would not choose these encodings, yet the reader must accept them.
TEST_P(ReaderDecoding, AcceptsEveryEncodingOfAValue)
{
    const TDecodingCase& test = GetParam();
    EXPECT_EQ(read_form_stream(stream_with_value(test.encoded)), node_with_value(test.value));
}

// int8 FF sign-extends to −1, and int16 00 80 to −32768. A wide int32 of 5 reads as 5. A short
// string's bytes are taken as they are, so C3 A9 reads as é. A long or UTF-8 string with few or no
// bytes still reads.
INSTANTIATE_TEST_SUITE_P(Values, ReaderDecoding,
    testing::Values(
        TDecodingCase { "Int8SignExtends", "\x02\xFF", TFormValue::of_integer(-1) },
        TDecodingCase { "Int16SignExtends", std::string("\x03\x00\x80", 3), TFormValue::of_integer(-32768) },
        TDecodingCase { "WideInt32OfSmallValue", std::string("\x04\x05\x00\x00\x00", 5), TFormValue::of_integer(5) },
        TDecodingCase { "ShortStringWithHighBytes", "\x06\x02\xC3\xA9", TFormValue::of_string("\u00E9") },
        TDecodingCase { "LongStringOfFewBytes", std::string("\x0C\x02\x00\x00\x00ok", 7), TFormValue::of_string("ok") },
        TDecodingCase { "EmptyUtf8String", std::string("\x14\x00\x00\x00\x00", 5), TFormValue::of_string("") }),
    [](const testing::TestParamInfo<TDecodingCase>& row) { return std::string(row.param.label); });

// Malformed streams. Each literal's size is asserted, because a hex escape
// running into the next character would silently change the bytes.
constexpr char k_bad_signature[] = "TPF1\x02TX\x01X\0\0";
// The signature TPF1 where TPF0 is needed, followed by an otherwise complete X.
static_assert(sizeof k_bad_signature - 1 == 11);
constexpr char k_short_signature[] = "TP";
// Two bytes, cut inside the four-byte signature.
static_assert(sizeof k_short_signature - 1 == 2);
constexpr char k_unknown_type[] = "TPF0\x02TX\x01X\x04Left\x05\0\0";
// The type byte 5 is at offset 14: after 4 signature bytes, 3 for TX, 2 for X and 5 for length 4
// and Left.
static_assert(sizeof k_unknown_type - 1 == 17);
constexpr char k_long_string_past_end[] = "TPF0\x02TX\x01X\x01P\x0C\xFF\xFF\xFF\xFF\0\0";
// The long-string type with length 0xFFFFFFFF = 4294967295, followed only by the two closing
// zeros: 11 + 1 + 4 + 2 = 18.
static_assert(sizeof k_long_string_past_end - 1 == 18);
constexpr char k_utf8_string_past_end[] = "TPF0\x02TX\x01X\x01P\x14\x10\0\0\0ab\0\0";
// The UTF-8 type with length 16, followed only by ab and two zeros, 4 bytes.
static_assert(sizeof k_utf8_string_past_end - 1 == 20);
constexpr char k_short_string_past_end[] = "TPF0\002TX\001X\001P\006\020ab";
// A short string that claims 16 bytes with only ab left. The error offset 11 is where the value's
// type byte starts.
static_assert(sizeof k_short_string_past_end - 1 == 15);
constexpr char k_trailing_bytes[] = "TPF0\x02TX\x01X\0\0xyz";
// X closes at offset 11, and xyz then leaves 3 stray bytes.
static_assert(sizeof k_trailing_bytes - 1 == 14);
constexpr char k_empty_root_class[] = "TPF0\x00\x01X\0\0";
// The root's class name has length 0.
static_assert(sizeof k_empty_root_class - 1 == 9);
constexpr char k_empty_identifier[] = "TPF0\x02TX\x01X\x07OnClick\x07\x00\0\0";
// Property OnClick, identifier type 7, then a zero length.
static_assert(sizeof k_empty_identifier - 1 == 21);
constexpr char k_missing_children_end[] = "TPF0\x02TX\x01X\0";
// One zero closes X's properties, and the zero for its children is missing.
static_assert(sizeof k_missing_children_end - 1 == 10);
constexpr char k_set_without_end[] = "TPF0\x02TX\x01X\x01P\x0B\x01\x61";
// The set type and element a, then no next length and no terminating zero. Offset 14 is where the
// next element would start.
static_assert(sizeof k_set_without_end - 1 == 14);
// ab is a separate literal because \x05ab would be read as one hex escape.
constexpr char k_set_element_past_end[] = "TPF0\x02TX\x01X\x01P\x0B\x01\x61\x05"
                                          "ab";
// The second element claims 5 bytes at offset 14, where only ab remains.
static_assert(sizeof k_set_element_past_end - 1 == 17);
constexpr char k_set_then_no_end[] = "TPF0\x02TX\x01X\x01P\x0B\0";
// An empty set closed at offset 12, then no zero to end the properties at offset 13.
static_assert(sizeof k_set_then_no_end - 1 == 13);

struct TMalformedCase {
    const char* label;
    // A string_view, so that zeros inside the bytes are kept.
    std::string_view bytes;
    const char* message;

    friend void PrintTo(const TMalformedCase& row, std::ostream* out) { *out << row.label; }
};

template<std::size_t N>
constexpr std::string_view bytes_of(const char (&literal)[N])
{
    // N − 1 drops only the literal's terminating zero, and zeros inside it stay.
    return { literal, N - 1 };
}

class MalformedStream : public testing::TestWithParam<TMalformedCase> {};

TEST_P(MalformedStream, RaisesReadErrorNamingTheProblem)
{
    const TMalformedCase& test = GetParam();
    const auto message = raised_message<EReadError>([&] { read_form_stream(test.bytes); });
    ASSERT_TRUE(message) << "no error raised";
    // Every reader error shares this prefix, and the row's fragment must appear somewhere in the
    // message.
    EXPECT_TRUE(message->starts_with("Invalid form stream: ")) << *message;
    EXPECT_NE(message->find(test.message), std::string::npos) << *message;
}

// Where a message gives an offset, it is the offset at which the faulty item starts.
INSTANTIATE_TEST_SUITE_P(Streams, MalformedStream,
    testing::Values(
        TMalformedCase { "Empty", "", "empty" },
        TMalformedCase { "BadSignature", bytes_of(k_bad_signature), "bad signature" },
        TMalformedCase { "ShortSignature", bytes_of(k_short_signature), "ends inside the signature" },
        TMalformedCase { "UnknownValueType", bytes_of(k_unknown_type), "unknown value type 5 in property Left of X (offset 14)" },
        TMalformedCase { "LongStringPastEnd", bytes_of(k_long_string_past_end),
            "value of property P of X: its length is 4294967295 but 2 bytes are left" },
        TMalformedCase { "Utf8StringPastEnd", bytes_of(k_utf8_string_past_end),
            "its length is 16 but 4 bytes are left" },
        TMalformedCase { "ShortStringPastEnd", bytes_of(k_short_string_past_end),
            "ends inside the value of property P of X (offset 11)" },
        TMalformedCase { "TrailingBytes", bytes_of(k_trailing_bytes), "3 bytes after the end of X (offset 11)" },
        TMalformedCase { "EmptyRootClassName", bytes_of(k_empty_root_class), "empty class name of the root component" },
        TMalformedCase { "EmptyIdentifier", bytes_of(k_empty_identifier), "empty identifier in property OnClick of X" },
        TMalformedCase { "MissingChildrenEnd", bytes_of(k_missing_children_end), "ends inside the children of X" },
        TMalformedCase { "SetWithoutEnd", bytes_of(k_set_without_end), "ends inside the set of property P of X (offset 14)" },
        TMalformedCase { "SetElementPastEnd", bytes_of(k_set_element_past_end),
            "ends inside the set of property P of X (offset 14)" },
        TMalformedCase { "SetThenNoPropertiesEnd", bytes_of(k_set_then_no_end), "ends inside the properties of X (offset 13)" }),
    [](const testing::TestParamInfo<TMalformedCase>& row) { return std::string(row.param.label); });

TEST(Truncation, EveryProperPrefixRaisesReadError)
{
    // Covers each encoding: int16 480, int32 −100000, short, long (300 bytes) and UTF-8 strings,
    // an identifier, a boolean, filled and empty sets, and a child with an empty name that holds a
    // grandchild, so the cuts land inside every kind of item. A child's name may be empty; only
    // class names may not.
    const TFormNode tree {
        "TForm1",
        "Form1",
        {
            { "Left", TFormValue::of_integer(480) },
            { "Tag", TFormValue::of_integer(-100000) },
            { "Caption", TFormValue::of_string("ab") },
            { "Hint", TFormValue::of_string(std::string(300, 'h')) },
            { "Text", TFormValue::of_string("\u00E9") },
            { "OnClick", TFormValue::of_identifier("Go") },
            { "Visible", TFormValue::of_boolean(true) },
            { "BorderIcons", TFormValue::of_set({ "biSystemMenu", "biHelp" }) },
            { "Anchors", TFormValue::of_set({}) },
        },
        { { "TButton", "", { { "Left", TFormValue::of_integer(1) } }, { { "TImage", "Image1", {}, {} } } } },
    };
    const std::string bytes = write_form_stream(tree);
    // Reading the whole stream must succeed first, so that any later error comes from the cut.
    ASSERT_EQ(read_form_stream(bytes), tree);
    // Every length from 1 to one byte short of the whole stream. Length 0 is the Empty case above.
    for (std::size_t length = 1; length < bytes.size(); ++length) {
        const std::string_view prefix(bytes.data(), length);
        const auto message = raised_message<EReadError>([&] { read_form_stream(prefix); });
        ASSERT_TRUE(message) << "no error at length " << length;
        EXPECT_TRUE(message->starts_with("Invalid form stream: ends ")) << length << ": " << *message;
        // The offset names where the cut item starts, at most where the bytes run out.
        const std::size_t at = message->rfind("(offset ");
        ASSERT_NE(at, std::string::npos) << *message;
        // 8 is the length of "(offset ". stoul reads the digits and stops at the closing
        // parenthesis.
        EXPECT_LE(std::stoul(message->substr(at + 8)), length) << *message;
    }
}

TEST(Nesting, ThirtyTwoLevelsReadAndThirtyThreeDoNot)
{
    // At 32 levels the stream both reads and writes.
    EXPECT_EQ(read_form_stream(nested_stream(32)), nested(32));
    EXPECT_EQ(write_form_stream(nested(32)), nested_stream(32));
    // The reader must refuse one level more.
    const auto message = raised_message<EReadError>([] { read_form_stream(nested_stream(33)); });
    ASSERT_TRUE(message) << "no error raised";
    EXPECT_NE(message->find("Invalid form stream: nesting deeper than 32 levels"), std::string::npos) << *message;
}

struct TUnwritableCase {
    const char* label;
    TFormNode tree;
    const char* message;

    friend void PrintTo(const TUnwritableCase& row, std::ostream* out) { *out << row.label; }
};

class UnwritableTree : public testing::TestWithParam<TUnwritableCase> {};

TEST_P(UnwritableTree, RaisesNamingTheProblem)
{
    const TUnwritableCase& test = GetParam();
    // Any Exception counts here, and only its message is checked.
    const auto message = raised_message<Exception>([&] { write_form_stream(test.tree); });
    ASSERT_TRUE(message) << "no error raised";
    EXPECT_NE(message->find(test.message), std::string::npos) << *message;
}

// LongName has a 256-byte name, one more than a length byte can hold. TooDeep applies the same
// 32-level limit on the writing side as the reader does.
INSTANTIATE_TEST_SUITE_P(Trees, UnwritableTree,
    testing::Values(
        TUnwritableCase { "EmptyClassName", { "", "X", {}, {} }, "empty class name of the root component" },
        // Written, a child's empty class name would read back as the end of the list.
        TUnwritableCase { "EmptyChildClassName", { "TX", "X", {}, { { "", "Y", {}, {} } } },
            "empty class name of a child of X" },
        TUnwritableCase { "EmptyPropertyName", { "TX", "X", { { "", TFormValue::of_integer(1) } }, {} },
            "empty property name in X" },
        TUnwritableCase { "LongName", { "TX", std::string(256, 'n'), {}, {} }, "longer than 255 bytes" },
        TUnwritableCase { "EmptyIdentifier", node_with_value(TFormValue::of_identifier("")), "empty identifier in property P of X" },
        // Written, an empty element would read back as the end of the set.
        TUnwritableCase { "EmptySetElement", node_with_value(TFormValue::of_set({ "a", "" })),
            "empty element in the set of property P of X" },
        TUnwritableCase { "LongSetElement", node_with_value(TFormValue::of_set({ std::string(256, 'e') })),
            "an element in the set of property P of X is longer than 255 bytes" },
        TUnwritableCase { "TooDeep", nested(33), "nesting deeper than 32 levels" }),
    [](const testing::TestParamInfo<TUnwritableCase>& row) { return std::string(row.param.label); });

}
