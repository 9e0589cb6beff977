/*
 * Wraps GIO for the tests' own D-Bus clients: a GError becomes a thrown runtime_error, connect
 * signs in to a bus synchronously, and close ends and releases a connection.
 */
#include "gdbus.h"

#include <stdexcept>

namespace e2e::gdbus {

void throw_error(const std::string& what, GError* error)
{
    // The message is copied before g_clear_error frees it.
    const std::string message = error ? error->message : "no reason given";
    g_clear_error(&error);
    throw std::runtime_error(what + ": " + message);
}

GDBusConnection* connect(const std::string& address, const std::string& name)
{
    GError* error = nullptr;
    // MESSAGE_BUS_CONNECTION makes the synchronous call also send Hello, so it returns only once
    // the bus has answered it or failed.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection)
        throw_error("connecting to the " + name + " " + address, error);
    return connection;
}

void close(GDBusConnection* connection)
{
    if (!connection)
        return;
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
}

}
