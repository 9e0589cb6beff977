/*
 * Starts a private Xvfb and learns which display it took. The server gets the write end of a pipe
 * through -displayfd and writes its chosen display number there. The constructor reads that number
 * within the start budget. A memory-limited server runs the same command under prlimit with an
 * address-space limit.
 */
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
    : XServer(width, height, start_budget, 0)
{
}

XServer XServer::short_of_memory(unsigned long limit_bytes)
{
    return { 1280, 1024, 20s, limit_bytes };
}

XServer::XServer(int width, int height, Clock::duration start_budget, unsigned long limit_bytes)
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
    std::string program = "/usr/bin/Xvfb";
    if (limit_bytes != 0) {
        // Prepending turns the command into, for example, /usr/bin/prlimit --as=1048576
        // /usr/bin/Xvfb -displayfd N ..., so the limit applies to Xvfb itself.
        options.arguments.insert(options.arguments.begin(), { "--as=" + std::to_string(limit_bytes), program });
        program = "/usr/bin/prlimit";
    }
    try {
        m_xvfb = std::make_unique<Program>(program, options);
    } catch (...) {
        close(display_pipe[0]);
        close(display_pipe[1]);
        throw;
    }
    // The parent's copy of the write end must close, or the read would never see end of file if
    // Xvfb exited without writing a number.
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
