#pragma once

#include <string>

#include <gio/gio.h>

// What the tests' own D-Bus clients share: GIO's errors as exceptions, and a
// connection to a bus by its address.

namespace e2e::gdbus {

// Frees the error and throws `what` with its message.
[[noreturn]] void throw_error(const std::string& what, GError* error);

// Connected and signed in to the bus at `address`, which `name` names in an error.
GDBusConnection* connect(const std::string& address, const std::string& name);

// Closes the connection and drops it; nothing for null.
void close(GDBusConnection* connection);

}
