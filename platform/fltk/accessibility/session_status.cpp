#include "session_status.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <FL/Fl.H>

#include "dbus_wire.h"

namespace fltk::accessibility {

namespace {

constexpr std::string_view k_status_interface = "org.a11y.Status";
constexpr std::string_view k_status_path = "/org/a11y/bus";
constexpr std::string_view k_properties_interface = "org.freedesktop.DBus.Properties";
constexpr std::string_view k_status_service = "org.a11y.Bus";
constexpr std::string_view k_bus_service = "org.freedesktop.DBus";
constexpr std::string_view k_bus_path = "/org/freedesktop/DBus";
// Hello and the two AddMatch calls come first; every serial from here on is a question.
constexpr std::uint32_t k_first_question = 4;
// The bus's greeting is a line of a few dozen bytes.
constexpr std::size_t k_longest_line = 512;

std::string question(std::uint32_t serial)
{
    return dbus::method_call(serial,
        { k_status_service, k_status_path, k_properties_interface, "GetAll", k_status_interface, dbus::k_no_auto_start });
}

// Hello, which every client says first; the rules under which the bus sends
// the status's changes, and word of the service starting (only the bus, and
// org.a11y.Bus's owner, can send what they match: the bus sets the sender);
// and the question itself, which must not start the service.
std::string first_messages()
{
    return dbus::method_call(1, { k_bus_service, k_bus_path, k_bus_service, "Hello", std::nullopt, 0 })
        + dbus::method_call(2,
            { k_bus_service, k_bus_path, k_bus_service, "AddMatch",
                "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',interface='org.freedesktop.DBus.Properties',"
                "member='PropertiesChanged',arg0='org.a11y.Status'",
                dbus::k_no_reply_expected })
        + dbus::method_call(3,
            { k_bus_service, k_bus_path, k_bus_service, "AddMatch",
                "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
                "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                dbus::k_no_reply_expected })
        + question(k_first_question);
}

class Socket {
public:
    Socket()
        : m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int get() const noexcept { return m_fd; }
    int release() noexcept { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}

std::unique_ptr<SessionStatus> SessionStatus::ask(const std::string& bus_address, std::function<void()> enabled,
    std::string& error)
{
    const std::optional<std::string> path = dbus::unix_socket_path(bus_address);
    sockaddr_un address {};
    if (!path || path->size() >= sizeof(address.sun_path)) {
        error = "the session bus's address names no local socket: " + bus_address;
        return nullptr;
    }
    address.sun_family = AF_UNIX;
    path->copy(static_cast<char*>(address.sun_path), path->size());
    // An abstract name is as long as it is; a path ends at its NUL.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path->size() + ((*path)[0] == '\0' ? 0 : 1));

    // A local connect and a few hundred bytes written do not wait for the bus;
    // its answers are read from the event loop.
    Socket connection;
    if (connection.get() < 0 || connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
        || !write_all(connection.get(), dbus::sign_in(getuid()) + first_messages())
        || fcntl(connection.get(), F_SETFL, fcntl(connection.get(), F_GETFL) | O_NONBLOCK) != 0) {
        error = "cannot ask the session bus at " + bus_address;
        return nullptr;
    }
    std::unique_ptr<SessionStatus> status(new SessionStatus(connection.release(), std::move(enabled)));
    Fl::add_fd(status->m_socket, FL_READ, readable, status.get());
    return status;
}

SessionStatus::SessionStatus(int socket, std::function<void()> enabled)
    : m_socket(socket)
    , m_enabled(std::move(enabled))
    , m_last_question(k_first_question)
{
}

SessionStatus::~SessionStatus()
{
    close();
}

void SessionStatus::close() noexcept
{
    if (m_socket < 0)
        return;
    Fl::remove_fd(m_socket);
    ::close(m_socket);
    m_socket = -1;
    m_input.clear();
    m_input.shrink_to_fit();
}

void SessionStatus::readable(int, void* data)
{
    auto& status = *static_cast<SessionStatus*>(data);
    const Outcome outcome = status.read();
    if (outcome == Outcome::waiting)
        return;
    status.close();
    if (outcome == Outcome::enabled && status.m_enabled)
        std::exchange(status.m_enabled, nullptr)();
}

SessionStatus::Outcome SessionStatus::read()
{
    std::array<char, 4096> chunk {};
    for (;;) {
        const ssize_t count = ::read(m_socket, chunk.data(), chunk.size());
        if (count > 0) {
            m_input.append(chunk.data(), static_cast<std::size_t>(count));
            if (m_input.size() > dbus::k_largest_message + chunk.size())
                return Outcome::finished;
            continue;
        }
        const int failure = count < 0 ? errno : 0;
        if (failure == EINTR)
            continue;
        // At the end of the stream, nothing more will come.
        const bool open = failure == EAGAIN || failure == EWOULDBLOCK;
        const Outcome outcome = take_input();
        return outcome == Outcome::waiting && !open ? Outcome::finished : outcome;
    }
}

// The bus's first line lets the client in; then come messages: the answers
// to Hello and to the question, and the status's changes. An error for the
// question (the service does not run) leaves the changes to listen for, and
// the service may start later with accessibility on already: it is asked again.
SessionStatus::Outcome SessionStatus::take_input()
{
    if (!m_signed_in) {
        const std::size_t end = m_input.find("\r\n");
        if (end == std::string::npos)
            return m_input.size() > k_longest_line ? Outcome::finished : Outcome::waiting;
        if (!dbus::signed_in(std::string_view(m_input).substr(0, end)))
            return Outcome::finished;
        m_input.erase(0, end + 2);
        m_signed_in = true;
    }
    for (;;) {
        const std::optional<std::size_t> length = dbus::message_length(m_input);
        if (!length || *length > m_input.size())
            return Outcome::waiting;
        const std::optional<dbus::Message> message = dbus::parse_message(m_input);
        if (!message)
            return Outcome::finished;
        bool enabled = false;
        bool ask_again = false;
        if (message->reply_serial >= k_first_question) {
            enabled = dbus::properties_say_enabled(*message);
        } else if (message->type == dbus::Type::signal && !message->destination) {
            // Sent to every listener, not to this client alone: what a match rule let through.
            if (message->path == k_status_path && message->interface == k_properties_interface
                && message->member == "PropertiesChanged")
                enabled = dbus::change_says_enabled(*message, k_status_interface);
            else if (message->path == k_bus_path && message->interface == k_bus_service && message->member == "NameOwnerChanged")
                ask_again = dbus::owner_came(*message, k_status_service);
        }
        m_input.erase(0, *length);
        if (enabled)
            return Outcome::enabled;
        if (ask_again && !write_all(m_socket, question(++m_last_question)))
            return Outcome::finished;
    }
}

}
