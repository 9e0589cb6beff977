#include "bus_connection.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <FL/Fl.H>

namespace fltk::accessibility {

namespace {

constexpr std::string_view k_bus_service = "org.freedesktop.DBus";
constexpr std::string_view k_bus_path = "/org/freedesktop/DBus";
constexpr std::uint32_t k_hello = 1;
// The bus's greeting is a line of a few dozen bytes.
constexpr std::size_t k_longest_line = 512;

// A local connect fails at once, rather than waits, when the bus's queue of
// connections not yet accepted is full: a bus busy with a burst of clients, as
// at a login, or one that has stopped accepting. The first drains within a
// moment; past a few seconds the bus is taken for one that does not answer.
constexpr double k_retry_seconds = 0.1;
constexpr int k_connect_tries = 50;

// The socket's address as connect takes it, in bytes; nothing when `address`
// names no local socket.
std::optional<std::string> socket_address(const std::string& address)
{
    const std::optional<std::string> path = dbus::unix_socket_path(address);
    sockaddr_un socket_address {};
    if (!path || path->size() >= sizeof(socket_address.sun_path))
        return std::nullopt;
    socket_address.sun_family = AF_UNIX;
    path->copy(static_cast<char*>(socket_address.sun_path), path->size());
    // An abstract name is as long as it is; a path ends at its NUL.
    const std::size_t length = offsetof(sockaddr_un, sun_path) + path->size() + ((*path)[0] == '\0' ? 0 : 1);
    return std::string(reinterpret_cast<const char*>(&socket_address), length); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
}

}

std::unique_ptr<BusConnection> BusConnection::open(const std::string& address, Listener& listener, std::string& error)
{
    std::optional<std::string> bytes = socket_address(address);
    if (!bytes) {
        error = "the bus's address names no local socket: " + address;
        return nullptr;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        error = "no socket for the bus at " + address;
        return nullptr;
    }
    std::unique_ptr<BusConnection> connection(new BusConnection(socket, std::move(*bytes), listener));
    if (!connection->try_connect()) {
        error = "cannot connect to the bus at " + address;
        return nullptr;
    }
    return connection;
}

BusConnection::BusConnection(int socket, std::string address, Listener& listener)
    : m_socket(socket)
    , m_address(std::move(address))
    , m_listener(listener)
{
    // Signing in without waiting to be let in; Hello, which every client says first.
    m_output = dbus::sign_in(getuid());
    call({ k_bus_service, k_bus_path, k_bus_service, "Hello", std::nullopt, 0 });
}

BusConnection::~BusConnection()
{
    close();
}

std::uint32_t BusConnection::call(const dbus::Call& call)
{
    const std::uint32_t serial = ++m_last_serial;
    if (m_step == Step::closed)
        return serial;
    m_output += dbus::method_call(serial, call);
    if (m_step == Step::connected)
        watch_writes();
    return serial;
}

void BusConnection::close() noexcept
{
    if (m_step == Step::closed)
        return;
    Fl::remove_timeout(retry, this);
    if (m_step == Step::connected)
        Fl::remove_fd(m_socket);
    ::close(m_socket);
    m_socket = -1;
    m_step = Step::closed;
    m_watching_writes = false;
    m_output.clear();
    m_input.clear();
}

void BusConnection::lose() noexcept
{
    if (m_step == Step::closed)
        return;
    close();
    m_listener.lost();
}

// False when the bus cannot be had at all.
bool BusConnection::try_connect()
{
    ++m_tries;
    const int result = ::connect(m_socket, reinterpret_cast<const sockaddr*>(m_address.data()), static_cast<socklen_t>(m_address.size())); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
    const int failure = result == 0 ? 0 : errno;
    if (failure == EAGAIN || failure == EINTR) {
        if (m_tries >= k_connect_tries)
            return false;
        Fl::add_timeout(k_retry_seconds, retry, this);
        return true;
    }
    // A local stream socket connects at once on Linux; should one be in
    // progress elsewhere, the first write waits for it like any other.
    if (failure != 0 && failure != EINPROGRESS)
        return false;
    m_step = Step::connected;
    Fl::add_fd(m_socket, FL_READ, readable, this);
    watch_writes();
    return true;
}

void BusConnection::retry(void* data)
{
    auto& connection = *static_cast<BusConnection*>(data);
    if (!connection.try_connect())
        connection.lose();
}

// Everything is written from the event loop, so that no listener hears of a
// lost bus while its own call to this connection is still running.
void BusConnection::watch_writes()
{
    if (!m_watching_writes)
        Fl::add_fd(m_socket, FL_WRITE, writable, this);
    m_watching_writes = true;
}

void BusConnection::writable(int, void* data)
{
    static_cast<BusConnection*>(data)->flush();
}

// Writes what the socket takes now; watched for writes until all is written.
void BusConnection::flush()
{
    while (!m_output.empty()) {
        const ssize_t written = send(m_socket, m_output.data(), m_output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            m_output.erase(0, static_cast<std::size_t>(written));
            continue;
        }
        const int failure = written < 0 ? errno : 0;
        if (failure == EINTR)
            continue;
        if (failure == EAGAIN || failure == EWOULDBLOCK || failure == EINPROGRESS)
            return; // the rest when the socket is writable again
        lose();
        return;
    }
    if (m_watching_writes)
        Fl::remove_fd(m_socket, FL_WRITE);
    m_watching_writes = false;
}

void BusConnection::readable(int, void* data)
{
    static_cast<BusConnection*>(data)->read();
}

void BusConnection::read()
{
    std::array<char, 4096> chunk {};
    for (;;) {
        const ssize_t count = ::read(m_socket, chunk.data(), chunk.size());
        if (count > 0) {
            m_input.append(chunk.data(), static_cast<std::size_t>(count));
            if (m_input.size() > dbus::k_largest_message + chunk.size()) {
                lose();
                return;
            }
            continue;
        }
        const int failure = count < 0 ? errno : 0;
        if (failure == EINTR)
            continue;
        // What came is taken in first; at the end of the stream nothing more will.
        const bool open = failure == EAGAIN || failure == EWOULDBLOCK;
        if (!take_input() || !open)
            lose();
        return;
    }
}

// The bus's first line lets the client in; then come messages. False when
// the bus sent what is none.
bool BusConnection::take_input()
{
    if (!m_signed_in) {
        const std::size_t end = m_input.find("\r\n");
        if (end == std::string::npos)
            return m_input.size() <= k_longest_line;
        if (!dbus::signed_in(std::string_view(m_input).substr(0, end)))
            return false;
        m_input.erase(0, end + 2);
        m_signed_in = true;
    }
    while (m_step == Step::connected) {
        const std::optional<std::size_t> length = dbus::message_length(m_input);
        if (!length || (*length != 0 && *length > m_input.size()))
            return true;
        // The listener may close the connection, which drops what is left.
        const std::string bytes = m_input.substr(0, *length);
        m_input.erase(0, *length);
        const std::optional<dbus::Message> message = dbus::parse_message(bytes);
        if (!message)
            return false;
        if (message->reply_serial != k_hello)
            m_listener.received(*message);
    }
    return true;
}

}
