#pragma once

#include <optional>
#include <string>

// How the program learns whether to show itself to assistive tools: an
// environment switch decides when set; otherwise the session bus is asked.

namespace fltk::accessibility {

// RESOURCE_ACCESSIBILITY=1 turns it on and =0 off, whatever the session says;
// NO_AT_BRIDGE=1, which GTK programs honour, turns it off. Nothing when the
// environment leaves it to the session.
std::optional<bool> switch_from_environment(const char* resource_accessibility, const char* no_at_bridge) noexcept;

// The session bus's address, as libdbus would find it without starting a bus:
// DBUS_SESSION_BUS_ADDRESS, else the user bus socket in XDG_RUNTIME_DIR when
// there is one. Nothing when there is no session bus to ask.
std::optional<std::string> session_bus_address(const char* bus_address, const char* runtime_dir);

}
