#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The little of D-Bus the backend speaks to ask the session whether to start
// accessibility: where the bus listens, signing in, a method call with one
// string argument, and reading what comes back. Loading libdbus for one
// question would cost the process over a megabyte (libdbus and what it
// loads); the question itself is a few hundred bytes.

namespace fltk::dbus {

// The socket of the first unix transport in a bus address ("unix:path=…" or
// "unix:abstract=…", its value unescaped); an abstract name starts with a NUL.
// Nothing when the address names no such transport.
std::optional<std::string> unix_socket_path(std::string_view address);

// The address of a socket at `path`, its bytes outside a safe few written %XX.
std::string unix_path_address(std::string_view path);

// What the client says before its first message: the EXTERNAL mechanism for
// the process's user, then BEGIN at once, without waiting to be let in.
std::string sign_in(unsigned user);

// The server's first line, up to its CR LF: true when it let the client in.
bool signed_in(std::string_view line) noexcept;

enum class Type : std::uint8_t {
    method_call = 1,
    method_return = 2,
    error = 3,
    signal = 4,
};

inline constexpr std::uint8_t k_no_reply_expected = 0x1;
inline constexpr std::uint8_t k_no_auto_start = 0x2;

struct Call {
    std::string_view destination;
    std::string_view path;
    std::string_view interface;
    std::string_view member;
    std::optional<std::string_view> argument; // one string, or none
    std::uint8_t flags = 0;
};

// The call as bytes on the wire, in little-endian order.
std::string method_call(std::uint32_t serial, const Call& call);

// The biggest message the backend reads; its answers are far smaller.
inline constexpr std::size_t k_largest_message = 1U << 20U;

// The length of the message that starts `bytes` once its header says it:
// nothing while fewer than 16 bytes are there, 0 when the header is not one.
std::optional<std::size_t> message_length(std::string_view bytes) noexcept;

struct Message {
    Type type = Type::method_call;
    std::uint32_t serial = 0;
    std::optional<std::uint32_t> reply_serial;
    std::string path;
    std::string interface;
    std::string member;
    std::optional<std::string> destination;
    std::string signature;
    std::string_view body; // a view into the bytes parsed
    bool big_endian = false;
};

// A whole message, its length as message_length says; nothing when it is malformed.
std::optional<Message> parse_message(std::string_view bytes);
// The body would view bytes gone by the end of the statement.
std::optional<Message> parse_message(std::string&& bytes) = delete;

// The body of GetAll's answer, a{sv}: whether IsEnabled or ScreenReaderEnabled is true.
bool properties_say_enabled(const Message& answer);

// The body of an answer that is one string, as GetAddress's is; nothing for an
// error or any other answer.
std::optional<std::string> string_answer(const Message& answer);

// The body of NameOwnerChanged, sss: whether `name` has just got an owner.
bool owner_came(const Message& signal, std::string_view name);

// The body of PropertiesChanged, sa{sv}as: whether it changes `interface`'s
// IsEnabled or ScreenReaderEnabled to true.
bool change_says_enabled(const Message& signal, std::string_view interface);

}
