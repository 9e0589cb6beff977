// The backend's few D-Bus messages, read and written, against libdbus as the
// independent reader and writer of the same wire format.
#include "platform/fltk/accessibility/dbus_wire.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include "tests/unit/label_name.h"

namespace {

// Lets a unique_ptr drop the reference that libdbus's new and demarshal functions return.
struct MessageDeleter {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageDeleter>;

// The message as libdbus puts it on the wire.
std::string wire_of(DBusMessage* message)
{
    // The wire needs a nonzero serial; the answers built here are replies to calls that are also
    // given serial 7.
    dbus_message_set_serial(message, 7);
    char* bytes = nullptr;
    int length = 0;
    // libdbus allocates the bytes; they are copied into the string and then given back with
    // dbus_free.
    EXPECT_TRUE(dbus_message_marshal(message, &bytes, &length));
    std::string wire(bytes, static_cast<std::size_t>(length));
    dbus_free(bytes);
    return wire;
}

// Reads the bytes back with libdbus; on failure the test is marked failed with libdbus's reason
// and a null pointer is returned, which callers then assert against.
MessagePtr demarshalled(const std::string& wire)
{
    DBusError error;
    dbus_error_init(&error);
    MessagePtr message(dbus_message_demarshal(wire.data(), static_cast<int>(wire.size()), &error));
    EXPECT_TRUE(message) << (error.message ? error.message : "");
    dbus_error_free(&error);
    return message;
}

TEST(DBusMethodCall, IsReadByLibdbusAsWritten)
{
    // The Call holds destination, path, interface, member, an optional string argument and flags,
    // in that order, as the assertions below read them back.
    const std::string wire = fltk::dbus::method_call(
        41, { "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll", "org.a11y.Status", fltk::dbus::k_no_auto_start });
    const MessagePtr message = demarshalled(wire);
    ASSERT_TRUE(message);
    EXPECT_EQ(dbus_message_get_type(message.get()), DBUS_MESSAGE_TYPE_METHOD_CALL);
    EXPECT_EQ(dbus_message_get_serial(message.get()), 41u);
    EXPECT_STREQ(dbus_message_get_destination(message.get()), "org.a11y.Bus");
    EXPECT_STREQ(dbus_message_get_path(message.get()), "/org/a11y/bus");
    EXPECT_STREQ(dbus_message_get_interface(message.get()), "org.freedesktop.DBus.Properties");
    EXPECT_STREQ(dbus_message_get_member(message.get()), "GetAll");
    EXPECT_STREQ(dbus_message_get_signature(message.get()), "s");
    // k_no_auto_start reads back as auto-start off, while no-reply stays off because its flag was
    // not given.
    EXPECT_FALSE(dbus_message_get_auto_start(message.get()));
    EXPECT_FALSE(dbus_message_get_no_reply(message.get()));
    const char* argument = nullptr;
    ASSERT_TRUE(dbus_message_get_args(message.get(), nullptr, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID));
    EXPECT_STREQ(argument, "org.a11y.Status");
    // message_length works out the whole size from the header alone, so for a complete message it
    // must be exactly the bytes written.
    EXPECT_EQ(fltk::dbus::message_length(wire), wire.size());
}

TEST(DBusMethodCall, WithoutAnArgumentHasNoBody)
{
    // With no argument the body is empty, so the signature is ""; only the no-reply flag is set,
    // so auto-start stays on.
    const std::string wire = fltk::dbus::method_call(
        1, { "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", std::nullopt, fltk::dbus::k_no_reply_expected });
    const MessagePtr message = demarshalled(wire);
    ASSERT_TRUE(message);
    EXPECT_STREQ(dbus_message_get_member(message.get()), "Hello");
    EXPECT_STREQ(dbus_message_get_signature(message.get()), "");
    EXPECT_TRUE(dbus_message_get_no_reply(message.get()));
    EXPECT_TRUE(dbus_message_get_auto_start(message.get()));
}

// A writer of a{sv} property lists through libdbus, with values of any type.
class Properties {
public:
    // Opens the a{sv} array on `into`; close() must be called with the same iterator before
    // anything else is appended to it.
    explicit Properties(DBusMessageIter& into) { dbus_message_iter_open_container(&into, DBUS_TYPE_ARRAY, "{sv}", &m_array); }
    void close(DBusMessageIter& into) { dbus_message_iter_close_container(&into, &m_array); }

    void boolean(const char* name, bool value)
    {
        // The wire's boolean is a four-byte dbus_bool_t, not a C++ bool, so the value is converted
        // before it is appended.
        dbus_bool_t bit = value ? TRUE : FALSE;
        basic(name, DBUS_TYPE_BOOLEAN, "b", &bit);
    }
    // For strings, append_basic takes the address of the char pointer, not the characters
    // themselves.
    void text(const char* name, const char* value) { basic(name, DBUS_TYPE_STRING, "s", static_cast<const void*>(&value)); }
    void number(const char* name, dbus_int64_t value) { basic(name, DBUS_TYPE_INT64, "x", &value); }
    void byte(const char* name, unsigned char value) { basic(name, DBUS_TYPE_BYTE, "y", &value); }
    // A variant holding an array of strings: a value whose length the reader must skip by.
    void strings(const char* name, const std::vector<const char*>& values)
    {
        DBusMessageIter entry;
        DBusMessageIter variant;
        DBusMessageIter array;
        // The variant is declared "as", and the array of strings is opened inside it.
        open(name, "as", entry, variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &array);
        for (const char* value : values)
            dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, static_cast<const void*>(&value));
        dbus_message_iter_close_container(&variant, &array);
        shut(entry, variant);
    }

private:
    // One dict entry holding a basic value; `signature` must name `type`, or libdbus builds a
    // variant that does not match its contents.
    void basic(const char* name, int type, const char* signature, const void* value)
    {
        DBusMessageIter entry;
        DBusMessageIter variant;
        open(name, signature, entry, variant);
        dbus_message_iter_append_basic(&variant, type, value);
        shut(entry, variant);
    }
    // A dict entry is the name followed by a variant; the variant's signature is fixed when it is
    // opened, before its value goes in.
    void open(const char* name, const char* signature, DBusMessageIter& entry, DBusMessageIter& variant)
    {
        dbus_message_iter_open_container(&m_array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, static_cast<const void*>(&name));
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    }
    // Closes in the reverse order of opening: the variant into its entry, then the entry into the
    // array.
    void shut(DBusMessageIter& entry, DBusMessageIter& variant)
    {
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&m_array, &entry);
    }

    DBusMessageIter m_array {};
};

using Fill = void (*)(Properties&);

struct AnswerCase {
    const char* label;
    // Writes the answer's properties; `enabled` is what properties_say_enabled must make of them.
    Fill fill;
    bool enabled;

    friend void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.label; }
};

// GetAll's answer, as the status service sends it, to call 7.
std::string answer(Fill fill)
{
    // A reply is built from a call, so giving the call serial 7 makes the reply's reply_serial 7.
    MessagePtr call(dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll"));
    dbus_message_set_serial(call.get(), 7);
    MessagePtr reply(dbus_message_new_method_return(call.get()));
    DBusMessageIter arguments;
    dbus_message_iter_init_append(reply.get(), &arguments);
    // The properties are opened, filled and closed in that order on the reply's arguments before
    // it is marshalled.
    Properties properties(arguments);
    fill(properties);
    properties.close(arguments);
    return wire_of(reply.get());
}

class GetAllAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(GetAllAnswer, SaysWhetherEitherSettingIsOn)
{
    const std::string wire = answer(GetParam().fill);
    // The length is checked before parsing, as a reader of a stream must know where one message
    // ends before it parses it.
    ASSERT_EQ(fltk::dbus::message_length(wire), wire.size());
    const std::optional<fltk::dbus::Message> message = fltk::dbus::parse_message(wire);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, fltk::dbus::Type::method_return);
    EXPECT_EQ(message->reply_serial, 7u);
    EXPECT_EQ(message->signature, "a{sv}");
    EXPECT_EQ(fltk::dbus::properties_say_enabled(*message), GetParam().enabled);
}

// Either setting on is enough; an empty list, an unknown name or a right name holding a value of
// another type all count as off.
INSTANTIATE_TEST_SUITE_P(Cases, GetAllAnswer,
    testing::Values(AnswerCase { "BothOff", [](Properties& p) { p.boolean("IsEnabled", false); p.boolean("ScreenReaderEnabled", false); }, false },
        AnswerCase { "Enabled", [](Properties& p) { p.boolean("IsEnabled", true); p.boolean("ScreenReaderEnabled", false); }, true },
        AnswerCase { "ScreenReader", [](Properties& p) { p.boolean("IsEnabled", false); p.boolean("ScreenReaderEnabled", true); }, true },
        AnswerCase { "Empty", [](Properties&) {}, false },
        AnswerCase { "OtherNameOn", [](Properties& p) { p.boolean("SomethingElse", true); }, false },
        // Values of other types are passed over at their own alignment and length.
        AnswerCase { "AfterOtherTypes",
            [](Properties& p) {
                // The byte leaves the next entry to start at the following eight-byte boundary;
                // the string and string array have lengths that are read, not assumed; the int64
                // is aligned to eight. A reader that skips any of them wrongly misses the boolean
                // that follows.
                p.byte("Level", 3);
                p.text("Name", "odd length");
                p.strings("List", { "a", "bc", "def" });
                p.number("Big", -5);
                p.boolean("ScreenReaderEnabled", true);
            },
            true },
        AnswerCase { "NameWithTheWrongType", [](Properties& p) { p.text("IsEnabled", "true"); }, false }),
    LabelName());

// An error reply carries no properties, so it reads as off, though it still answers call 7.
TEST(GetAllAnswer, AnErrorSaysNo)
{
    MessagePtr call(dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll"));
    dbus_message_set_serial(call.get(), 7);
    MessagePtr error(dbus_message_new_error(call.get(), "org.freedesktop.DBus.Error.NameHasNoOwner", "Name \"org.a11y.Bus\" does not exist"));
    const std::string wire = wire_of(error.get());
    const std::optional<fltk::dbus::Message> message = fltk::dbus::parse_message(wire);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, fltk::dbus::Type::error);
    EXPECT_EQ(message->reply_serial, 7u);
    EXPECT_FALSE(fltk::dbus::properties_say_enabled(*message));
}

// GetAddress's answer: the accessibility bus's address, and nothing from an
// error or an answer of another shape.
TEST(GetAddressAnswer, IsTheOneStringAnswered)
{
    MessagePtr call(dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    dbus_message_set_serial(call.get(), 3);
    // Marshals the reply, parses it and takes its single string; a parse failure is flagged and
    // also gives nullopt.
    const auto answer_of = [&](MessagePtr reply) {
        const std::string wire = wire_of(reply.get());
        const std::optional<fltk::dbus::Message> message = fltk::dbus::parse_message(wire);
        EXPECT_TRUE(message);
        return message ? fltk::dbus::string_answer(*message) : std::nullopt;
    };
    const char* address = "unix:path=/run/user/1000/at-spi/bus,guid=0123";
    MessagePtr text(dbus_message_new_method_return(call.get()));
    dbus_message_append_args(text.get(), DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID);
    EXPECT_EQ(answer_of(std::move(text)), address);

    // A reply with no body gives nullopt.
    MessagePtr empty(dbus_message_new_method_return(call.get()));
    EXPECT_EQ(answer_of(std::move(empty)), std::nullopt);
    const dbus_uint32_t number = 5;
    // A string followed by a uint32 is not an answer of one string, so it gives nullopt even
    // though its first value is the address.
    MessagePtr two(dbus_message_new_method_return(call.get()));
    dbus_message_append_args(two.get(), DBUS_TYPE_STRING, &address, DBUS_TYPE_UINT32, &number, DBUS_TYPE_INVALID);
    EXPECT_EQ(answer_of(std::move(two)), std::nullopt);
    // The error's text is a string too, yet an error is never read as an address.
    EXPECT_EQ(answer_of(MessagePtr(dbus_message_new_error(call.get(), "org.freedesktop.DBus.Error.NoReply", address))), std::nullopt);
}

// Builds the signal's sa{sv}as body: the interface name, the changed properties and an empty list
// of invalidated names.
std::string properties_changed(const char* interface, Fill fill)
{
    MessagePtr signal(dbus_message_new_signal("/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged"));
    DBusMessageIter arguments;
    dbus_message_iter_init_append(signal.get(), &arguments);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, static_cast<const void*>(&interface));
    Properties properties(arguments);
    fill(properties);
    properties.close(arguments);
    DBusMessageIter invalidated;
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "s", &invalidated);
    dbus_message_iter_close_container(&arguments, &invalidated);
    return wire_of(signal.get());
}

TEST(PropertiesChanged, SaysOnOnlyForTheStatusInterfaceTurningOn)
{
    // Checks the parsed header, including that a broadcast signal has no destination, then asks
    // whether the change turns org.a11y.Status on.
    const auto says = [](const char* interface, Fill fill) {
        const std::string wire = properties_changed(interface, fill);
        const std::optional<fltk::dbus::Message> message = fltk::dbus::parse_message(wire);
        EXPECT_TRUE(message);
        if (message) {
            EXPECT_EQ(message->type, fltk::dbus::Type::signal);
            EXPECT_EQ(message->path, "/org/a11y/bus");
            EXPECT_EQ(message->interface, "org.freedesktop.DBus.Properties");
            EXPECT_EQ(message->member, "PropertiesChanged");
            EXPECT_FALSE(message->destination);
        }
        return message && fltk::dbus::change_says_enabled(*message, "org.a11y.Status");
    };
    // Only the status interface with a setting turned on says on; a setting turned off, or another
    // interface turning one on, does not.
    EXPECT_TRUE(says("org.a11y.Status", [](Properties& p) { p.boolean("ScreenReaderEnabled", true); }));
    EXPECT_FALSE(says("org.a11y.Status", [](Properties& p) { p.boolean("IsEnabled", false); }));
    EXPECT_FALSE(says("org.a11y.Other", [](Properties& p) { p.boolean("IsEnabled", true); }));
}

TEST(NameOwnerChanged, TellsOfTheNameGettingAnOwner)
{
    const auto came = [](const char* name, const char* old_owner, const char* new_owner) {
        MessagePtr signal(dbus_message_new_signal("/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged"));
        // A null destination leaves the signal unaddressed, as the bus sends it to every listener.
        dbus_message_set_destination(signal.get(), nullptr);
        dbus_message_append_args(signal.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner, DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID);
        const std::string wire = wire_of(signal.get());
        const std::optional<fltk::dbus::Message> message = fltk::dbus::parse_message(wire);
        EXPECT_TRUE(message);
        return message && fltk::dbus::owner_came(*message, "org.a11y.Bus");
    };
    // The name going from no owner to ":1.5" counts as coming; the owner leaving, or another name,
    // does not.
    EXPECT_TRUE(came("org.a11y.Bus", "", ":1.5"));
    EXPECT_FALSE(came("org.a11y.Bus", ":1.5", ""));
    EXPECT_FALSE(came("org.other", "", ":1.5"));
}

TEST(DBusMessage, ASignalToOneClientNamesIt)
{
    MessagePtr signal(dbus_message_new_signal("/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged"));
    dbus_message_set_destination(signal.get(), ":1.9");
    const std::string wire = wire_of(signal.get());
    const std::optional<fltk::dbus::Message> message = fltk::dbus::parse_message(wire);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->destination, ":1.9");
}

// Whatever a peer sends, cut short or changed, is refused without a read outside it.
TEST(DBusMessage, ATruncatedOrDamagedMessageIsRefused)
{
    // A string comes before the boolean, so a cut or damaged string length throws off every read
    // after it.
    const std::string wire = answer([](Properties& p) {
        p.text("Name", "x");
        p.boolean("IsEnabled", true);
    });
    ASSERT_TRUE(fltk::dbus::parse_message(wire));
    // Every prefix, including the empty one, is refused, so no shorter length passes as a whole
    // message.
    for (std::size_t length = 0; length < wire.size(); ++length)
        EXPECT_FALSE(fltk::dbus::parse_message(std::string_view(wire).substr(0, length))) << "cut to " << length << " bytes";
    for (std::size_t at = 0; at < wire.size(); ++at) {
        std::string damaged = wire;
        // Each byte is changed once by XOR with 0x5A. Nothing is asserted about the result; what
        // counts is that parsing, and reading any message that is accepted, stays inside the
        // buffer.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        // Many changes still make a message; none may be read past its end.
        if (const std::optional<fltk::dbus::Message> message = fltk::dbus::parse_message(damaged))
            (void)fltk::dbus::properties_say_enabled(*message);
    }
}

TEST(DBusMessage, LengthsTheHeaderCannotBackAreRefused)
{
    // A complete method call with no body, used only for its header.
    std::string header = fltk::dbus::method_call(1, { "d.e", "/p", "i.f", "M", std::nullopt, 0 });
    // nullopt means the length cannot be known yet, as opposed to 0 below, which refuses the
    // header.
    EXPECT_EQ(fltk::dbus::message_length(header.substr(0, 15)), std::nullopt) << "fewer than 16 bytes are not yet a header";
    std::string wrong_order = header;
    wrong_order[0] = 'x';
    // The first byte gives the byte order, and 'x' names none, so the header is refused.
    EXPECT_EQ(fltk::dbus::message_length(wrong_order), 0u);
    std::string huge_body = header;
    // Bytes 4 to 7 hold the body length; set to near 2^31 in either byte order, it is larger than
    // a message may be.
    huge_body.replace(4, 4, std::string("\xff\xff\xff\x7f", 4));
    EXPECT_EQ(fltk::dbus::message_length(huge_body), 0u);
    std::string huge_fields = header;
    // Bytes 12 to 15 hold the length of the header's field array; every bit set is refused in the
    // same way.
    huge_fields.replace(12, 4, std::string("\xff\xff\xff\xff", 4));
    EXPECT_EQ(fltk::dbus::message_length(huge_fields), 0u);
}

struct AddressCase {
    const char* label;
    const char* address;
    // nullopt when the address names no unix socket that can be used.
    std::optional<std::string> socket;

    friend void PrintTo(const AddressCase& row, std::ostream* out) { *out << row.label; }
};

class BusAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(BusAddress, NamesTheFirstUnixSocket)
{
    EXPECT_EQ(fltk::dbus::unix_socket_path(GetParam().address), GetParam().socket);
}

// The order of keys within an entry does not matter; an abstract socket gets a leading NUL; %xx
// escapes are decoded; transports are separated by ';' and the first unix one is taken; a
// malformed or cut escape, an escaped NUL and an empty address give nothing.
INSTANTIATE_TEST_SUITE_P(Cases, BusAddress,
    testing::Values(AddressCase { "Path", "unix:path=/run/user/1000/bus", "/run/user/1000/bus" },
        AddressCase { "PathWithGuid", "unix:path=/tmp/dbus-x,guid=0123abcd", "/tmp/dbus-x" },
        AddressCase { "GuidFirst", "unix:guid=0123abcd,path=/tmp/dbus-x", "/tmp/dbus-x" },
        AddressCase { "Abstract", "unix:abstract=/tmp/dbus-y", std::string(1, '\0') + "/tmp/dbus-y" },
        AddressCase { "Escaped", "unix:path=/tmp/a%20b%2cc", "/tmp/a b,c" },
        AddressCase { "SecondTransport", "tcp:host=localhost,port=1;unix:path=/tmp/z", "/tmp/z" },
        AddressCase { "TcpOnly", "tcp:host=localhost,port=1", std::nullopt },
        AddressCase { "NoPath", "unix:guid=0123", std::nullopt },
        AddressCase { "BadEscape", "unix:path=/tmp/%zz", std::nullopt },
        AddressCase { "CutEscape", "unix:path=/tmp/%2", std::nullopt },
        AddressCase { "EscapedNul", "unix:path=/tmp/%00x", std::nullopt },
        AddressCase { "Empty", "", std::nullopt }),
    LabelName());

TEST(BusAddress, AnEscapedPathReadsBackAsItWas)
{
    // Holds the separators space, ',', ';' and '=', a literal '%', non-ASCII bytes, and characters
    // that can stay as they are.
    const std::string path = "/tmp/a b,c;d%e=f\xc3\xa9-_/.\\*";
    const std::string address = fltk::dbus::unix_path_address(path);
    constexpr std::string_view k_transport = "unix:path=";
    ASSERT_TRUE(address.starts_with(k_transport)) << address;
    // After the transport prefix, none of the address's separators may appear raw, or the path
    // would be read back cut short.
    EXPECT_EQ(address.find_first_of(" ,;=", k_transport.size()), std::string::npos) << address;
    EXPECT_EQ(fltk::dbus::unix_socket_path(address), path);
}

TEST(SignIn, SaysTheUserInHexThenBeginsAtOnce)
{
    // The uid's decimal digits are sent as the hex of their ASCII codes: 0 becomes "30" and 1000
    // becomes "31303030". The explicit lengths 26 and 32 keep the leading NUL byte in the string,
    // and BEGIN follows without waiting for the bus's reply.
    EXPECT_EQ(fltk::dbus::sign_in(0), std::string("\0AUTH EXTERNAL 30\r\nBEGIN\r\n", 26));
    EXPECT_EQ(fltk::dbus::sign_in(1000), std::string("\0AUTH EXTERNAL 31303030\r\nBEGIN\r\n", 32));
    // An "OK" line is accepted, and a rejection is not.
    EXPECT_TRUE(fltk::dbus::signed_in("OK 1234deadbeef"));
    EXPECT_FALSE(fltk::dbus::signed_in("REJECTED EXTERNAL"));
}

}
