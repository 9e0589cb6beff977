/*
 * Reads whether accessibility is switched on or off from two environment values, and finds the
 * session bus's address: the one given, or else a socket named bus in the runtime folder, escaped
 * as a D-Bus address value.
 */
#include "accessibility_switch.h"

#include <array>
#include <string_view>

#include <sys/stat.h>

namespace fltk::accessibility {

namespace {

// A value in a D-Bus address: bytes outside a safe few are written %XX.
std::string escaped_address_value(std::string_view value)
{
    constexpr std::string_view k_plain = "-_/.\\*";
    constexpr std::array<char, 16> k_hex { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f' };
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Letters, digits and the bytes in k_plain pass unchanged; any other byte becomes % and
        // two lower-case hex digits of its unsigned value, so a space (0x20) becomes %20.
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || k_plain.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += k_hex[byte >> 4U];
            out += k_hex[byte & 0xFU];
        }
    }
    return out;
}

}

std::optional<bool> switch_from_environment(const char* resource_accessibility, const char* no_at_bridge) noexcept
{
    // Only an exact 1 or 0 in the first value decides; the second can only switch it off, and only
    // when exactly 1; anything else leaves the choice open.
    const std::string_view asked = resource_accessibility ? resource_accessibility : "";
    if (asked == "1")
        return true;
    if (asked == "0")
        return false;
    if (no_at_bridge && std::string_view(no_at_bridge) == "1")
        return false;
    return std::nullopt;
}

std::optional<std::string> session_bus_address(const char* bus_address, const char* runtime_dir)
{
    if (bus_address && *bus_address)
        return std::string(bus_address);
    if (!runtime_dir || *runtime_dir != '/')
        return std::nullopt;
    const std::string socket = std::string(runtime_dir) + "/bus";
    struct stat status {};
    // Only an existing socket counts: a missing path or a plain file gives no address.
    if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    return "unix:path=" + escaped_address_value(socket);
}

}
