/*
 * Reads the accessibility switch and the session bus's address from values the caller passes in,
 * such as getenv results. Only session_bus_address touches the filesystem, and only when no
 * address was given.
 */
#include "accessibility_switch.h"

#include <string_view>

#include <sys/stat.h>

#include "dbus_wire.h"

namespace fltk::accessibility {

std::optional<bool> switch_from_environment(const char* resource_accessibility, const char* no_at_bridge) noexcept
{
    const std::string_view asked = resource_accessibility ? resource_accessibility : "";
    if (asked == "1")
        return true;
    if (asked == "0")
        return false;
    // Reached only when RESOURCE_ACCESSIBILITY is neither "1" nor "0", so that variable always
    // wins over NO_AT_BRIDGE. Any other NO_AT_BRIDGE value leaves the choice to the session.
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
    if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    return dbus::unix_path_address(socket);
}

}
