#include "x_server.h"

#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace e2e {

namespace {

// Reads what Xvfb writes to the -displayfd descriptor once it accepts
// connections: the display number and a newline. Empty on end of file (Xvfb
// gave up) or when the deadline passes.
std::string read_display_number(int fd, const Deadline& deadline)
{
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd readable { fd, POLLIN, 0 };
        const int ready = poll(&readable, 1, deadline.remaining_ms());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw std::system_error(errno, std::generic_category(), "poll on Xvfb's display pipe");
        if (ready == 0)
            return {};
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

}

XServer::XServer(int width, int height, Clock::duration start_budget)
{
    int display_pipe[2];
    if (pipe2(display_pipe, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    const Deadline deadline(start_budget);
    ProgramOptions options;
    options.arguments = { "-displayfd", std::to_string(display_pipe[1]), "-screen", "0",
        std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
        "tcp" };
    options.inherited_fd = display_pipe[1];
    try {
        m_xvfb = std::make_unique<Program>("/usr/bin/Xvfb", options);
    } catch (...) {
        close(display_pipe[0]);
        close(display_pipe[1]);
        throw;
    }
    close(display_pipe[1]);
    const std::string number = read_display_number(display_pipe[0], deadline);
    close(display_pipe[0]);
    if (number.empty()) {
        const ExitStatus status = m_xvfb->stop();
        throw std::runtime_error("Xvfb did not report a display (" + (std::ostringstream() << status).str()
            + "): " + m_xvfb->standard_error());
    }
    m_display = ":" + number;
}

XServer::~XServer() = default;

}
