#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbus_wire.h"

// A client connection to a D-Bus message bus on a local socket, served from
// FLTK's event loop like the window's own events: connecting, signing in,
// saying Hello, sending calls and reading what comes back all happen without
// waiting for the bus, so a bus that is busy, hung or gone never holds the
// window.

namespace fltk::accessibility {

class BusConnection {
public:
    // Told, from the event loop, what the bus sends. Either may close the
    // connection; neither may destroy it.
    class Listener {
    public:
        // Every message but the answer to Hello.
        virtual void received(const dbus::Message& message) = 0;
        // The bus could not be reached in time, went away, or sent what is no
        // message. Nothing more comes.
        virtual void lost() = 0;

    protected:
        Listener() = default;
        Listener(const Listener&) = default;
        Listener& operator=(const Listener&) = default;
        ~Listener() = default;
    };

    // Starts connecting to the bus at `address`. Null, with `error` set, when
    // the address names no local socket or nothing listens there.
    static std::unique_ptr<BusConnection> open(const std::string& address, Listener& listener, std::string& error);

    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Sends the call from the event loop once the bus takes it, after those
    // sent before; returns its serial, which the answer names.
    std::uint32_t call(const dbus::Call& call);

    // Nothing more is sent or reaches the listener.
    void close() noexcept;

private:
    enum class Step {
        connecting, // the bus's queue of connections was full: tried again soon
        connected,
        closed,
    };

    BusConnection(int socket, std::string address, Listener& listener);
    bool try_connect();
    static void retry(void* data);
    static void readable(int fd, void* data);
    static void writable(int fd, void* data);
    void watch_writes();
    void flush();
    void read();
    bool take_input();
    void lose() noexcept;

    int m_socket;
    std::string m_address; // the socket's, as sockaddr_un bytes
    Listener& m_listener;
    Step m_step = Step::connecting;
    int m_tries = 0;
    std::uint32_t m_last_serial = 0;
    std::string m_output;
    std::string m_input;
    bool m_signed_in = false;
    bool m_watching_writes = false;
};

}
