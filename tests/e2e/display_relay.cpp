/*
 * Relays X connections from a loopback TCP port to the X server's local socket on a thread of its
 * own, holding each read for the configured delay before writing it on. The constructor binds the
 * first free port from 6800 to 6899 and starts run; the destructor writes a byte to the stop pipe,
 * which ends run's poll loop, then joins the thread. Each accepted client gets a Link of two
 * Directions: run reads every source not at end, writes what is due, and otherwise sleeps until
 * the earliest held chunk falls due. Server reads beyond `server_reads` are read and dropped,
 * counted in an atomic that the test's thread reads.
 */
#include "display_relay.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throw_errno(const std::string& what)
{
    // errno is read here, so a caller that runs other calls first must restore it, as the
    // constructor does around close.
    throw std::system_error(errno, std::generic_category(), what);
}

struct Chunk {
    Clock::time_point due;
    std::string bytes;
    // Bytes of `bytes` already sent, so a partial send resumes where it stopped.
    std::size_t written = 0;
};

// One way of a connection: what was read from `from`, held until due, then
// written to `to`.
struct Direction {
    Direction(int from_socket, int to_socket, bool from_the_server)
        : from(from_socket)
        , to(to_socket)
        , from_server(from_the_server)
    {
    }

    int from;
    int to;
    bool from_server;
    bool at_end = false; // `from` has nothing more to say
    bool shut = false;   // and `to` has been told so
    std::deque<Chunk> held;

    // Chunks are appended in read order with due times that never decrease, so the front is always
    // the earliest due.
    bool due(Clock::time_point now) const { return !held.empty() && held.front().due <= now; }

    // Writes what is due, as much as `to` takes now.
    void pass_on(Clock::time_point now)
    {
        while (due(now)) {
            Chunk& front = held.front();
            // MSG_NOSIGNAL turns a closed reader into EPIPE instead of a SIGPIPE that would end
            // the test process; MSG_DONTWAIT keeps a full socket from stalling every other
            // connection.
            const ssize_t sent = send(to, front.bytes.data() + front.written, front.bytes.size() - front.written,
                MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    return;
                // The reader is gone: nothing more can reach it.
                held.clear();
                at_end = true;
                break;
            }
            front.written += static_cast<std::size_t>(sent);
            // The rest of a partly written chunk waits until poll reports room on `to`.
            if (front.written < front.bytes.size())
                return;
            held.pop_front();
        }
        // The half-close comes only after every held byte is written, so the reader sees the end
        // of the stream after all that preceded it.
        if (at_end && held.empty() && !shut) {
            (void)shutdown(to, SHUT_WR);
            shut = true;
        }
    }
};

struct Link {
    int client = -1;
    int server = -1;
    Direction up;   // client to server
    Direction down; // server to client

    Link(int client_socket, int server_socket)
        : client(client_socket)
        , server(server_socket)
        , up(client_socket, server_socket, false)
        , down(server_socket, client_socket, true)
    {
    }
    // Both sockets are closed only when `links` goes, as run returns.
    ~Link()
    {
        close(client);
        close(server);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
};

int connect_to_server(const std::string& path)
{
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0)
        return -1;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The zeroed address keeps the last byte of sun_path as the terminator; a longer path is cut
    // short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(server);
        return -1;
    }
    return server;
}

}

DisplayRelay::DisplayRelay(const std::string& server_display, Options options)
    : m_server_socket("/tmp/.X11-unix/X" + server_display.substr(server_display.find(':') + 1))
    , m_options(options)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0)
        throw_errno("socket");
    const int reuse = 1;
    (void)setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    for (int number = 800; number < 900 && m_name.empty(); ++number) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
        if (bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(m_listener, 16) == 0)
            m_name = "127.0.0.1:" + std::to_string(number);
    }
    if (m_name.empty() || pipe2(m_stop, O_CLOEXEC) != 0) {
        // close may change errno, so the error from bind, listen or pipe2 is kept for the
        // exception.
        const int error = errno;
        close(m_listener);
        errno = error;
        throw_errno("no free port for a relay");
    }
    m_thread = std::thread([this] { run(); });
}

DisplayRelay::~DisplayRelay()
{
    const char stop = 0;
    [[maybe_unused]] const ssize_t written = write(m_stop[1], &stop, 1);
    m_thread.join();
    close(m_stop[0]);
    close(m_stop[1]);
    close(m_listener);
}

void DisplayRelay::run()
{
    std::vector<std::unique_ptr<Link>> links;
    for (;;) {
        const Clock::time_point now = Clock::now();
        // The stop pipe and listener always take entries 0 and 1, so `reading[i]` pairs with
        // `watched[i + 2]`.
        std::vector<pollfd> watched { { m_stop[0], POLLIN, 0 }, { m_listener, POLLIN, 0 } };
        std::vector<Direction*> reading;
        int timeout_ms = -1;
        for (const std::unique_ptr<Link>& link : links) {
            for (Direction* direction : { &link->up, &link->down }) {
                direction->pass_on(now);
                if (!direction->at_end) {
                    watched.push_back({ direction->from, POLLIN, 0 });
                    reading.push_back(direction);
                }
                if (direction->due(now)) {
                    watched.push_back({ direction->to, POLLOUT, 0 });
                    // A null entry stands for a POLLOUT watch; its readiness only wakes the loop,
                    // and pass_on writes at the start of the next round.
                    reading.push_back(nullptr);
                } else if (!direction->held.empty()) {
                    // Rounded up so poll never wakes before the chunk is due: 0.3 ms left waits 1
                    // ms, not a 0 ms spin.
                    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(direction->held.front().due - now);
                    const int wait_ms = static_cast<int>(wait.count());
                    timeout_ms = timeout_ms < 0 ? wait_ms : std::min(timeout_ms, wait_ms);
                }
            }
        }
        if (poll(watched.data(), watched.size(), timeout_ms) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[0].revents != 0)
            return;
        if (watched[1].revents & POLLIN) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = connect_to_server(m_server_socket);
                if (server < 0)
                    close(client);
                else
                    links.push_back(std::make_unique<Link>(client, server));
            }
        }
        // One time for the whole round, so the delay counts from when poll woke.
        const Clock::time_point read_at = Clock::now();
        for (std::size_t i = 0; i < reading.size(); ++i) {
            Direction* direction = reading[i];
            if (!direction || watched[i + 2].revents == 0)
                continue;
            std::array<char, 65536> buffer {};
            const ssize_t got = recv(direction->from, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            // Zero is the peer's end of stream; any other error is treated alike.
            if (got <= 0) {
                direction->at_end = true;
                continue;
            }
            if (direction->from_server) {
                // Past the limit the server's bytes are still read, keeping its socket drained,
                // but never reach the client: with `server_reads` 10, reads 1 to 10 pass and later
                // ones vanish.
                if (m_server_reads_passed.load() >= m_options.server_reads)
                    continue;
                ++m_server_reads_passed;
            }
            direction->held.push_back({ read_at + m_options.delay, std::string(buffer.data(), static_cast<std::size_t>(got)) });
        }
    }
}

}
