/*
 * Reads and writes the few parts of the D-Bus wire format the backend needs: bus addresses, the
 * EXTERNAL sign-in lines, method calls with at most one string argument, and incoming messages.
 * Outgoing calls are built by Writer, always little-endian, with the header's field length patched
 * in once the fields are written. Incoming bytes go first through message_length, to learn how
 * much must be buffered, then through parse_message, whose Reader checks every read against the
 * end and turns an overrun into a failed state instead of reading past it. The answer helpers then
 * read particular bodies from a parsed Message, whose body still views the caller's bytes.
 */
#include "dbus_wire.h"

#include <array>
#include <utility>

namespace fltk::dbus {

namespace {

// D-Bus nests arrays and structs at most 32 deep each.
constexpr int k_deepest = 64;

// The fixed part of every header: endianness, type, flags, version, body length, serial and the
// fields' length, which ends at byte 16.
constexpr std::size_t k_fixed_header = 16;

// Assumes a nonzero alignment; rounded_up(13, 8) is 16, and rounded_up(16, 8) stays 16.
constexpr std::size_t rounded_up(std::size_t value, std::size_t alignment) noexcept
{
    return (value + alignment - 1) / alignment * alignment;
}

// Reads values at their alignment, counted from the start of `data`, which is
// where a message or its body starts (a body starts 8-aligned). Reading past
// the end sets it failed and yields zeros.
class Reader {
public:
    // `position` lets a reader start past the first bytes while alignment still counts from byte 0
    // of `data`.
    Reader(std::string_view data, bool big_endian, std::size_t position = 0) noexcept
        : m_data(data)
        , m_position(position)
        , m_big_endian(big_endian)
    {
    }

    bool ok() const noexcept { return m_ok; }
    std::size_t position() const noexcept { return m_position; }
    std::size_t size() const noexcept { return m_data.size(); }

    // Padding is passed over without checking that it is zero; padding that would run past the end
    // fails the reader.
    void align(std::size_t alignment) noexcept
    {
        const std::size_t padded = rounded_up(m_position, alignment);
        if (padded > m_data.size())
            fail();
        else
            m_position = padded;
    }

    // Compared against the bytes left, so a huge count cannot overflow m_position + count.
    void skip(std::size_t count) noexcept
    {
        if (count > m_data.size() - m_position)
            fail();
        else
            m_position += count;
    }

    std::uint8_t byte() noexcept
    {
        if (m_position >= m_data.size()) {
            fail();
            return 0;
        }
        return static_cast<std::uint8_t>(m_data[m_position++]);
    }

    // Assembles the bytes in the message's own order: bytes 01 00 00 00 give 1 when little-endian
    // and 0x01000000 when big-endian.
    std::uint32_t u32() noexcept
    {
        align(4);
        if (m_data.size() - m_position < 4) {
            fail();
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto part = static_cast<std::uint32_t>(static_cast<unsigned char>(m_data[m_position + static_cast<std::size_t>(i)]));
            value |= part << (8U * static_cast<unsigned>(m_big_endian ? 3 - i : i));
        }
        m_position += 4;
        return value;
    }

    // A string's length is a u32 and a signature's a single byte; both must then end in the NUL
    // that text checks.
    std::string_view string() noexcept { return text(u32()); }
    std::string_view signature() noexcept { return text(byte()); }

private:
    // `length` bytes, then the NUL that ends them.
    std::string_view text(std::uint32_t length) noexcept
    {
        // Using >= keeps room for the NUL: with 5 bytes left, a length of 4 is the most accepted.
        // A failed length read has already cleared m_ok, so it stops here too.
        if (!m_ok || length >= m_data.size() - m_position || m_data[m_position + length] != '\0') {
            fail();
            return {};
        }
        const std::string_view value = m_data.substr(m_position, length);
        m_position += std::size_t { length } + 1;
        return value;
    }

    // Moving to the end makes every later read fail as well, so callers may check ok() once after
    // a run of reads.
    void fail() noexcept
    {
        m_ok = false;
        m_position = m_data.size();
    }

    std::string_view m_data;
    std::size_t m_position;
    bool m_big_endian;
    bool m_ok = true;
};

// The length of the one complete type that starts `signature`; 0 when there is none.
std::size_t type_length(std::string_view signature, int depth = 0) noexcept
{
    // The depth bound stops a deeply nested signature from recursing without limit.
    if (signature.empty() || depth > k_deepest)
        return 0;
    switch (signature[0]) {
    case 'y':
    case 'b':
    case 'n':
    case 'q':
    case 'i':
    case 'u':
    case 'x':
    case 't':
    case 'd':
    case 's':
    case 'o':
    case 'g':
    case 'h':
    case 'v':
        return 1;
    // An array is its 'a' plus one element type: "a{sv}" measures 1 + 4 = 5.
    case 'a': {
        const std::size_t element = type_length(signature.substr(1), depth + 1);
        return element == 0 ? 0 : element + 1;
    }
    // Members are measured one by one up to the closing bracket; "(si)" gives 1 + 1 + 1 + 1 = 4.
    // An empty struct, a missing close, or a dict entry without exactly two members gives 0.
    case '(':
    case '{': {
        const char close = signature[0] == '(' ? ')' : '}';
        std::size_t length = 1;
        int members = 0;
        while (length < signature.size() && signature[length] != close) {
            const std::size_t member = type_length(signature.substr(length), depth + 1);
            if (member == 0)
                return 0;
            length += member;
            ++members;
        }
        if (length >= signature.size() || members == 0 || (close == '}' && members != 2))
            return 0;
        return length + 1;
    }
    default:
        return 0;
    }
}

// The wire alignment of a value whose type starts with this code; 'y', 'g' and 'v' align to 1.
std::size_t alignment_of(char type) noexcept
{
    switch (type) {
    case 'n':
    case 'q':
        return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
        return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
        return 8;
    default:
        return 1;
    }
}

// Passes over one value of the complete type that starts `signature`, and
// takes that type off it.
bool skip_value(Reader& reader, std::string_view& signature, int depth = 0) noexcept
{
    // A malformed type leaves the signature untouched and returns false.
    const std::size_t length = type_length(signature);
    if (length == 0 || depth > k_deepest)
        return false;
    const std::string_view type = signature.substr(0, length);
    signature.remove_prefix(length);
    switch (type[0]) {
    case 'y':
        reader.byte();
        break;
    case 'n':
    case 'q':
        reader.align(2);
        reader.skip(2);
        break;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
        reader.u32();
        break;
    case 'x':
    case 't':
    case 'd':
        reader.align(8);
        reader.skip(8);
        break;
    case 's':
    case 'o':
        reader.string();
        break;
    case 'g':
        reader.signature();
        break;
    // A variant carries its own signature, which must hold exactly one complete type; its value is
    // skipped one level deeper.
    case 'v': {
        std::string_view inner = reader.signature();
        if (!reader.ok() || !skip_value(reader, inner, depth + 1) || !inner.empty())
            return false;
        break;
    }
    // An array is skipped by its byte count without reading its elements; that count leaves out
    // the padding before the first element, so the padding comes first.
    case 'a': {
        const std::uint32_t bytes = reader.u32();
        reader.align(alignment_of(type[1]));
        reader.skip(bytes);
        break;
    }
    // Structs and dict entries both start 8-aligned.
    default: { // a struct or a dict entry: its members in order
        reader.align(8);
        std::string_view members = type.substr(1, type.size() - 2);
        while (!members.empty())
            if (!skip_value(reader, members, depth + 1))
                return false;
        break;
    }
    }
    return reader.ok();
}

// a{sv} at the reader: whether IsEnabled or ScreenReaderEnabled is true in it.
bool read_enabled(Reader& reader)
{
    // The array's byte length leaves out the padding before its first entry, so the end is taken
    // after align(8); a length of 0 ends the loop at once.
    const std::uint32_t bytes = reader.u32();
    reader.align(8);
    // Checked against what remains, so `end` never lies beyond the body.
    if (!reader.ok() || bytes > reader.size() - reader.position())
        return false;
    const std::size_t end = reader.position() + bytes;
    bool enabled = false;
    while (reader.ok() && reader.position() < end) {
        // Each dict entry starts 8-aligned: its string key, then the variant's signature and
        // value.
        reader.align(8);
        const std::string_view name = reader.string();
        std::string_view type = reader.signature();
        // A boolean travels as a u32, and only exactly 1 counts as true. Once either named key is
        // true the result stays true, so a later false for the other does not undo it.
        if (type == "b") {
            const bool value = reader.u32() == 1;
            if (value && (name == "IsEnabled" || name == "ScreenReaderEnabled"))
                enabled = true;
        } else if (!skip_value(reader, type) || !type.empty()) {
            return false;
        }
    }
    // Entries must end exactly at the array's length, otherwise the answer counts as not enabled.
    return reader.ok() && reader.position() == end && enabled;
}

class Writer {
public:
    std::string take() noexcept { return std::move(m_bytes); }
    std::size_t size() const noexcept { return m_bytes.size(); }

    // Pads with zeros counted from this writer's own start, which is why the body gets its own
    // writer: it starts at 0 and lands 8-aligned in the message.
    void align(std::size_t alignment) { m_bytes.resize(rounded_up(m_bytes.size(), alignment), '\0'); }
    void byte(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    // Low byte first, matching the 'l' that method_call writes as its first byte.
    void u32(std::uint32_t value)
    {
        align(4);
        for (unsigned shift = 0; shift < 32; shift += 8)
            byte(static_cast<std::uint8_t>(value >> shift));
    }
    // Overwrites four bytes already written, low byte first; `at` must leave at least four bytes
    // before the end.
    void put_u32(std::size_t at, std::uint32_t value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<char>(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // Written as u32 byte length without the NUL, the bytes, then the NUL: "abc" gives 03 00 00 00
    // 'a' 'b' 'c' 00.
    void string(std::string_view value)
    {
        u32(static_cast<std::uint32_t>(value.size()));
        m_bytes.append(value);
        m_bytes.push_back('\0');
    }
    void signature(std::string_view value)
    {
        byte(static_cast<std::uint8_t>(value.size()));
        m_bytes.append(value);
        m_bytes.push_back('\0');
    }
    void append(std::string_view bytes) { m_bytes.append(bytes); }

    // A header field: its code, then a variant of the one type.
    void field(std::uint8_t code, char type, std::string_view value)
    {
        align(8);
        byte(code);
        signature(std::string_view(&type, 1));
        if (type == 'g')
            signature(value);
        else
            string(value);
    }

private:
    std::string m_bytes;
};

// Header field codes of the D-Bus format; those parse_message does not name are skipped by their
// type.
enum Field : std::uint8_t {
    k_path = 1,
    k_interface = 2,
    k_member = 3,
    k_error_name = 4,
    k_reply_serial = 5,
    k_destination = 6,
    k_sender = 7,
    k_signature = 8,
};

// Two lowercase hex digits, high nibble first: 0x2f gives "2f".
void append_hex(std::string& out, unsigned char byte)
{
    constexpr std::array<char, 16> k_hex { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f' };
    out += k_hex[byte >> 4U];
    out += k_hex[byte & 0xFU];
}

// Undoes %XX escapes in an address value, either case of hex accepted: "%2Ftmp" gives "/tmp". A %
// without two hex digits after it voids the whole value.
std::optional<std::string> unescaped(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (value.size() - i < 3)
            return std::nullopt;
        unsigned byte = 0;
        for (const char digit : value.substr(i + 1, 2)) {
            byte <<= 4U;
            if (digit >= '0' && digit <= '9')
                byte |= static_cast<unsigned>(digit - '0');
            else if (digit >= 'a' && digit <= 'f')
                byte |= static_cast<unsigned>(digit - 'a' + 10);
            else if (digit >= 'A' && digit <= 'F')
                byte |= static_cast<unsigned>(digit - 'A' + 10);
            else
                return std::nullopt;
        }
        out += static_cast<char>(byte);
        i += 2;
    }
    return out;
}

}

// Transports are separated by ';', their key=value pairs by ','; non-unix transports are passed
// over. For "tcp:host=x;unix:abstract=/tmp/b,guid=0" the result is a NUL followed by "/tmp/b".
std::optional<std::string> unix_socket_path(std::string_view address)
{
    while (!address.empty()) {
        const std::size_t end = address.find(';');
        std::string_view entry = address.substr(0, end);
        address = end == std::string_view::npos ? std::string_view {} : address.substr(end + 1);
        if (!entry.starts_with("unix:"))
            continue;
        entry.remove_prefix(5);
        while (!entry.empty()) {
            const std::size_t comma = entry.find(',');
            const std::string_view pair = entry.substr(0, comma);
            entry = comma == std::string_view::npos ? std::string_view {} : entry.substr(comma + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos)
                continue;
            const std::string_view key = pair.substr(0, equals);
            if (key != "path" && key != "abstract")
                continue;
            std::optional<std::string> value = unescaped(pair.substr(equals + 1));
            // A bad, empty or NUL-holding value gives up on this transport only; the next one is
            // still tried.
            if (!value || value->empty() || value->find('\0') != std::string::npos)
                break;
            // The leading NUL marks a name in the abstract namespace, as sockaddr_un holds it.
            return key == "path" ? *value : std::string(1, '\0') + *value;
        }
    }
    return std::nullopt;
}

// "/run/user/1000/bus" passes through unchanged, while a space becomes %20.
std::string unix_path_address(std::string_view path)
{
    constexpr std::string_view k_plain = "-_/.\\*";
    std::string address = "unix:path=";
    for (const char c : path) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || k_plain.find(c) != std::string_view::npos) {
            address += c;
        } else {
            address += '%';
            append_hex(address, static_cast<unsigned char>(c));
        }
    }
    return address;
}

// D-Bus expects one NUL byte before any sign-in line. EXTERNAL takes the user id's decimal digits,
// each hex-encoded: user 1000 gives "31303030". BEGIN follows at once so the first message needs
// no extra round trip.
std::string sign_in(unsigned user)
{
    std::string hex;
    for (const char digit : std::to_string(user))
        append_hex(hex, static_cast<unsigned char>(digit));
    return std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\nBEGIN\r\n";
}

// The server follows OK with its GUID; a REJECTED or ERROR line makes this false.
bool signed_in(std::string_view line) noexcept
{
    return line.starts_with("OK ");
}

// The body is written first so its length is known for the header.
std::string method_call(std::uint32_t serial, const Call& call)
{
    Writer body;
    if (call.argument)
        body.string(*call.argument);
    const std::string body_bytes = body.take();

    Writer message;
    message.byte('l');
    message.byte(static_cast<std::uint8_t>(Type::method_call));
    message.byte(call.flags);
    message.byte(1); // the protocol's version
    message.u32(static_cast<std::uint32_t>(body_bytes.size()));
    message.u32(serial);
    // Patched at byte 12 by put_u32 below.
    message.u32(0); // the fields' length, once they are written
    message.field(k_path, 'o', call.path);
    if (!call.interface.empty())
        message.field(k_interface, 's', call.interface);
    message.field(k_member, 's', call.member);
    if (!call.destination.empty())
        message.field(k_destination, 's', call.destination);
    // Only a call with an argument has a body, and a body of one string has the signature "s".
    if (call.argument)
        message.field(k_signature, 'g', "s");
    // The fields' length leaves out the padding after them: fields ending at byte 70 give 54, and
    // align(8) then pads to 72, where the body starts.
    message.put_u32(12, static_cast<std::uint32_t>(message.size() - k_fixed_header));
    message.align(8);
    message.append(body_bytes);
    return message.take();
}

// Reads only the first 16 bytes: a body of 8 and 20 bytes of fields give rounded_up(36, 8) + 8 =
// 48. Summed in 64 bits so lengths from the header cannot wrap before meeting k_largest_message.
std::optional<std::size_t> message_length(std::string_view bytes) noexcept
{
    if (bytes.size() < k_fixed_header)
        return std::nullopt;
    // 'l' and 'B' are the only endianness marks, and 1 the only protocol version; anything else is
    // no message.
    if ((bytes[0] != 'l' && bytes[0] != 'B') || bytes[3] != 1)
        return 0;
    Reader header(bytes.substr(0, k_fixed_header), bytes[0] == 'B', 4);
    const std::uint64_t body = header.u32();
    header.u32(); // the serial
    const std::uint64_t fields = header.u32();
    const std::uint64_t length = rounded_up(k_fixed_header + fields, 8) + body;
    return length <= k_largest_message ? static_cast<std::size_t>(length) : 0;
}

// Only the first `length` bytes are read, so trailing bytes of the next message are allowed.
// Strings are copied into the Message, but its body views `bytes`, which must outlive it.
std::optional<Message> parse_message(std::string_view bytes)
{
    const std::optional<std::size_t> length = message_length(bytes);
    if (!length || *length == 0 || *length > bytes.size())
        return std::nullopt;
    bytes = bytes.substr(0, *length);
    Message message;
    message.big_endian = bytes[0] == 'B';
    const auto type = static_cast<std::uint8_t>(bytes[1]);
    // Type 0 is invalid and codes above 4 are not kinds this parser knows.
    if (type < 1 || type > 4)
        return std::nullopt;
    message.type = static_cast<Type>(type);
    // Starting at 4 keeps alignment counted from byte 0 of the message, as the format requires.
    Reader reader(bytes, message.big_endian, 4);
    const std::uint32_t body_length = reader.u32();
    message.serial = reader.u32();
    const std::uint32_t fields_length = reader.u32();
    const std::size_t fields_end = k_fixed_header + fields_length;
    // Each header field is a code byte and then a variant whose signature must be a single type
    // code.
    while (reader.ok() && reader.position() < fields_end) {
        reader.align(8);
        const std::uint8_t code = reader.byte();
        std::string_view type_of = reader.signature();
        if (type_of.size() != 1)
            return std::nullopt;
        switch (code) {
        case k_path:
        case k_interface:
        case k_member:
        case k_destination: {
            if (type_of != (code == k_path ? "o" : "s"))
                return std::nullopt;
            std::string value(reader.string());
            if (code == k_path)
                message.path = std::move(value);
            else if (code == k_interface)
                message.interface = std::move(value);
            else if (code == k_member)
                message.member = std::move(value);
            else
                message.destination = std::move(value);
            break;
        }
        case k_reply_serial:
            if (type_of != "u")
                return std::nullopt;
            message.reply_serial = reader.u32();
            break;
        case k_signature:
            if (type_of != "g")
                return std::nullopt;
            message.signature = reader.signature();
            break;
        // Fields not kept, such as the error name and sender, are skipped by their declared type.
        default:
            if (!skip_value(reader, type_of))
                return std::nullopt;
        }
    }
    // The fields must end exactly where their length says.
    if (!reader.ok() || reader.position() != fields_end)
        return std::nullopt;
    const std::size_t body_start = rounded_up(fields_end, 8);
    if (body_start + body_length != bytes.size())
        return std::nullopt;
    message.body = bytes.substr(body_start);
    return message;
}

// GetAll's answer must be a method return whose body is exactly one a{sv}.
bool properties_say_enabled(const Message& answer)
{
    if (answer.type != Type::method_return || answer.signature != "a{sv}")
        return false;
    Reader reader(answer.body, answer.big_endian);
    return read_enabled(reader);
}

bool change_says_enabled(const Message& signal, std::string_view interface)
{
    // Only the first two parts are read: the interface name must match, then its changed
    // properties are searched; the list of invalidated names after them is not looked at.
    if (signal.type != Type::signal || !signal.signature.starts_with("sa{sv}"))
        return false;
    Reader reader(signal.body, signal.big_endian);
    return reader.string() == interface && reader.ok() && read_enabled(reader);
}

// The body must be one string with nothing after it.
std::optional<std::string> string_answer(const Message& answer)
{
    if (answer.type != Type::method_return || answer.signature != "s")
        return std::nullopt;
    Reader reader(answer.body, answer.big_endian);
    const std::string_view value = reader.string();
    if (!reader.ok() || reader.position() != reader.size())
        return std::nullopt;
    return std::string(value);
}

// The body holds the name, its old owner and its new one; an empty new owner means the name was
// released, so only a non-empty one counts.
bool owner_came(const Message& signal, std::string_view name)
{
    if (signal.type != Type::signal || signal.signature != "sss")
        return false;
    Reader reader(signal.body, signal.big_endian);
    const std::string_view named = reader.string();
    reader.string(); // the owner before
    const std::string_view owner = reader.string();
    return reader.ok() && named == name && !owner.empty();
}

}
