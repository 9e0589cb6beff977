#include "x_server.h"

#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "read_line.h"

namespace e2e {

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
    const std::string number = read_line(display_pipe[0], deadline, "Xvfb's display pipe");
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
