/*
 * Acts as a session bus that hangs, on a Unix socket inside a fresh temporary directory. The
 * constructor listens with a backlog of 0 and fills the queue with its own non-blocking
 * connections until a further connect fails with EAGAIN. The constructor then starts a thread
 * running `run`, which watches a wake pipe. Until `serve` writes to that pipe, the thread never
 * polls the listener, so connecting clients stay queued. Once serving, it accepts every client,
 * answers the sign-in lines and Hello, and records each method call's member under `m_mutex`,
 * waking the waiters on `m_called`; the destructor sends 'q', joins the thread and removes the
 * directory.
 */
#include "fake_bus.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gio/gio.h>

namespace e2e {

namespace {

// Reads errno at the throw, so it must be called straight after the failing call, before anything
// else can change errno.
[[noreturn]] void throw_errno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// The struct is zeroed, so a copied path is NUL-terminated only if it is shorter than sun_path; a
// path that would fill it exactly is refused.
sockaddr_un address_of(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        throw std::runtime_error("socket path too long: " + path);
    path.copy(static_cast<char*>(address.sun_path), path.size());
    return address;
}

// 0 when connected; errno otherwise.
int connect_without_waiting(int fd, const std::string& path)
{
    const sockaddr_un address = address_of(path);
    // errno is read in the same expression as the failed connect, before anything can overwrite
    // it; on a non-blocking socket a full queue comes back as EAGAIN instead of a wait.
    return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ? 0 : errno;
}

void send_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return; // the client has gone; its end is seen when it is read
        // A short send drops only the bytes sent, and the loop sends the rest.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Hello's answer: the client's unique name.
std::string hello_answer(GDBusMessage* hello)
{
    // The reply carries the call's serial as its reply serial, which is how the client matches it
    // to its Hello; every client is given the same unique name.
    GDBusMessage* answer = g_dbus_message_new_method_reply(hello);
    g_dbus_message_set_body(answer, g_variant_new("(s)", ":1.1"));
    g_dbus_message_set_sender(answer, "org.freedesktop.DBus");
    g_dbus_message_set_serial(answer, 1);
    gsize size = 0;
    guchar* blob = g_dbus_message_to_blob(answer, &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
    g_object_unref(answer);
    std::string bytes(reinterpret_cast<const char*>(blob), size);
    g_free(blob);
    return bytes;
}

// What one client has sent and not yet been read as a line or a message.
struct Client {
    // Bytes received but not yet consumed; a partial line or message waits here for the next read.
    std::string input;
    bool begun = false; // past the sign-in's lines
};

}

// mkdtemp replaces the XXXXXX in place, writing through data() into m_directory itself.
FakeBus::FakeBus()
    : m_directory((std::filesystem::temp_directory_path() / "e2e-fake-bus-XXXXXX").string())
{
    if (!mkdtemp(m_directory.data()))
        throw_errno("mkdtemp " + m_directory);
    m_path = m_directory + "/bus";
    m_address = "unix:path=" + m_path;
    // Non-blocking, so the accept loop in `run` ends on EAGAIN once the queue is drained instead
    // of blocking the thread.
    m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = address_of(m_path);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || listen(m_listener, 0) != 0)
        throw_errno("listening at " + m_path);
    // A backlog of 0 still queues one connection; the next finds the queue full.
    for (;;) {
        // Each filler is non-blocking, so the connect that finds the queue full fails at once with
        // EAGAIN and ends the loop; any other failure throws.
        const int filler = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (filler < 0)
            throw_errno("socket");
        const int failure = connect_without_waiting(filler, m_path);
        if (failure != 0) {
            close(filler);
            if (failure != EAGAIN)
                throw std::system_error(failure, std::generic_category(), "filling the queue at " + m_path);
            break;
        }
        // The fillers stay open until the destructor, keeping their places in the queue; once
        // serving, they are accepted like any other client and simply send nothing.
        m_fillers.push_back(filler);
    }
    if (pipe2(m_wake, O_CLOEXEC) != 0)
        throw_errno("pipe2");
    // Started last, so every member `run` reads is already set.
    m_thread = std::thread([this] { run(); });
}

FakeBus::~FakeBus()
{
    // Any result is ignored; `run` also stops if the read from the pipe fails.
    const char quit = 'q';
    (void)write(m_wake[1], &quit, 1);
    if (m_thread.joinable())
        m_thread.join();
    // Closed only after the join, so the thread never polls a descriptor that is being closed.
    for (const int fd : m_fillers)
        close(fd);
    for (const int fd : { m_listener, m_wake[0], m_wake[1] })
        if (fd >= 0)
            close(fd);
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_directory, error);
}

bool FakeBus::queue_full() const
{
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int failure = connect_without_waiting(probe, m_path);
    close(probe);
    // True only for EAGAIN; a successful connect or any other error reports the queue as having
    // room.
    return failure == EAGAIN;
}

void FakeBus::serve()
{
    const char serve = 's';
    // Any byte other than 'q' makes `run` start serving.
    if (write(m_wake[1], &serve, 1) != 1)
        throw_errno("waking the fake bus");
}

bool FakeBus::wait_for_call(const std::string& member, const Deadline& deadline) const
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked first, so a member called before this wait began counts; the result
    // is the predicate's value when the wait ends.
    return m_called.wait_for(lock, std::chrono::milliseconds(deadline.remaining_ms()),
        [&] { return std::find(m_calls.begin(), m_calls.end(), member) != m_calls.end(); });
}

bool FakeBus::wait_for_calls_beyond(std::size_t seen, const Deadline& deadline) const
{
    std::unique_lock lock(m_mutex);
    // Callers pass a count taken earlier from calls(), so this returns true as soon as a new call
    // of any member arrives.
    return m_called.wait_for(lock, std::chrono::milliseconds(deadline.remaining_ms()), [&] { return m_calls.size() > seen; });
}

std::vector<std::string> FakeBus::calls() const
{
    const std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the caller may read it while the thread keeps
    // recording.
    return m_calls;
}

void FakeBus::run()
{
    // Both live only on this thread; the other methods see nothing but m_calls.
    bool serving = false;
    std::map<int, Client> clients;
    for (;;) {
        // Rebuilt each round in a fixed layout: index 0 the wake pipe, index 1 the listener only
        // while serving, then one entry per client; the loops below depend on it.
        std::vector<pollfd> watched { { m_wake[0], POLLIN, 0 } };
        if (serving)
            watched.push_back({ m_listener, POLLIN, 0 });
        for (const auto& [fd, client] : clients)
            watched.push_back({ fd, POLLIN, 0 });
        // No timeout: only the wake pipe or a socket ends the wait, and a poll error other than
        // EINTR ends the thread.
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A wake byte is handled alone; events on other descriptors in this round stay pending and
        // are reported again by the next poll.
        if (watched[0].revents != 0) {
            char command = 0;
            if (read(m_wake[0], &command, 1) != 1 || command == 'q')
                break;
            serving = true;
            continue;
        }
        // Accepts until accept4 fails, which on the non-blocking listener means the queue is
        // empty, so the fillers and every waiting client come in together.
        if (serving && (watched[1].revents & POLLIN) != 0)
            while (true) {
                const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                clients.emplace(fd, Client {});
            }
        // Skips the wake pipe and, when serving, the listener, leaving only clients that were in
        // the map when watched was built.
        for (std::size_t i = serving ? 2 : 1; i < watched.size(); ++i) {
            if (watched[i].revents == 0)
                continue;
            const int fd = watched[i].fd;
            Client& client = clients[fd];
            char chunk[4096];
            const ssize_t count = read(fd, chunk, sizeof chunk);
            // Zero means the peer closed, and a negative count an error; either way the client is
            // dropped with any partial input.
            if (count <= 0) {
                close(fd);
                clients.erase(fd);
                continue;
            }
            client.input.append(chunk, static_cast<std::size_t>(count));
            // The sign-in: a NUL, then lines, the last of them BEGIN.
            while (!client.begun) {
                const std::size_t end = client.input.find("\r\n");
                if (end == std::string::npos)
                    break;
                std::string line = client.input.substr(0, end);
                client.input.erase(0, end + 2);
                // Only the first line carries the leading NUL; "\0AUTH EXTERNAL ..." becomes "AUTH
                // EXTERNAL ...", which gets OK, BEGIN ends the sign-in, and any other line gets
                // ERROR.
                if (!line.empty() && line[0] == '\0')
                    line.erase(0, 1);
                if (line.starts_with("AUTH"))
                    send_all(fd, "OK 0123456789abcdef0123456789abcdef\r\n");
                else if (line == "BEGIN")
                    client.begun = true;
                else
                    send_all(fd, "ERROR\r\n");
            }
            // GIO needs the fixed 16-byte start of a message to tell its full length; fewer bytes
            // wait for the next read.
            while (client.begun && client.input.size() >= 16) {
                const auto* bytes = reinterpret_cast<const guchar*>(client.input.data());
                const gssize needed = g_dbus_message_bytes_needed(const_cast<guchar*>(bytes), 16, nullptr);
                // A length that cannot be read means the stream is no longer at a message
                // boundary, so everything buffered is dropped.
                if (needed <= 0) {
                    client.input.clear();
                    break;
                }
                if (client.input.size() < static_cast<std::size_t>(needed))
                    break;
                GDBusMessage* message = g_dbus_message_new_from_blob(const_cast<guchar*>(bytes), static_cast<gsize>(needed),
                    G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
                // The bytes are consumed whether or not they parsed, so a message GIO rejects is
                // skipped and the loop moves on.
                client.input.erase(0, static_cast<std::size_t>(needed));
                if (!message)
                    continue;
                // Only method calls are recorded, Hello included; Hello is answered before it is
                // recorded.
                if (g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
                    const char* member = g_dbus_message_get_member(message);
                    if (member && std::string_view(member) == "Hello")
                        send_all(fd, hello_answer(message));
                    {
                        const std::lock_guard lock(m_mutex);
                        m_calls.emplace_back(member ? member : "");
                    }
                    // Notified after the lock is released, so woken waiters do not block on it
                    // again.
                    m_called.notify_all();
                }
                g_object_unref(message);
            }
        }
    }
    // Reached only on quit or a failed read of the wake pipe; clients still connected are closed
    // here, not by the destructor.
    for (const auto& [fd, client] : clients)
        close(fd);
}

}
