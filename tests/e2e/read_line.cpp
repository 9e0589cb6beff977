/*
 * Reads a pipe until a newline arrives, polling with what remains of the deadline before each
 * read, so a silent child cannot hold the caller past it. Bytes after the first newline are
 * dropped.
 */
#include "read_line.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <poll.h>
#include <unistd.h>

namespace e2e {

std::string read_line(int fd, const Deadline& deadline, const std::string& what)
{
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd readable { fd, POLLIN, 0 };
        const int ready = poll(&readable, 1, deadline.remaining_ms());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw std::system_error(errno, std::generic_category(), "poll on " + what);
        // A timed-out poll and a read at end of file both give an empty string, which callers take
        // as no line.
        if (ready == 0)
            return {};
        std::array<char, 256> buffer {};
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

}
