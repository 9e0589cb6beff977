#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

#include "deadline.h"

namespace e2e {

// How a child process ended.
struct ExitStatus {
    bool exited = false; // true: returned `code`; false: killed by `signal`
    int code = 0;
    int signal = 0;

    static ExitStatus with_code(int code) { return { true, code, 0 }; }
    bool operator==(const ExitStatus&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// A nested struct with member initialisers cannot be a default argument inside
// its own class, so the options live outside.
struct ProgramOptions {
    std::vector<std::string> arguments;
    std::optional<std::string> display; // sets DISPLAY when given
    // Changes to the inherited environment: "NAME=value" sets NAME, "NAME" alone removes it.
    std::vector<std::string> environment;
    int inherited_fd = -1; // one more descriptor the child keeps open
    // Standard error a pipe whose reader has gone, as a closed terminal or log
    // reader leaves it: writing there raises SIGPIPE. Nothing of it is kept.
    bool standard_error_unread = false;
    std::optional<std::size_t> address_space_limit; // RLIMIT_AS in bytes, as `ulimit -v` sets it
};

inline ProgramOptions on_display(std::string display)
{
    ProgramOptions options;
    options.display = std::move(display);
    return options;
}

// A child process started with fork and exec, its standard output and error kept
// in anonymous memory files so it can never block on a full pipe. The destructor
// ends it (SIGTERM, then SIGKILL) and reaps it.
class Program {
public:
    using Options = ProgramOptions;

    explicit Program(const std::string& path, Options options = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return m_pid; }

    // True until the process has ended; reaps it when it has.
    bool running();

    // Waits for the process to end; nothing when it still runs at the deadline.
    std::optional<ExitStatus> wait_for_exit(const Deadline& deadline);

    // Ends the process: SIGTERM, then SIGKILL if it lingers past `grace`.
    ExitStatus stop(Clock::duration grace = 5s);

    std::string standard_output() const;
    std::string standard_error() const;

    // The process's resident set size (VmRSS) in KiB.
    long resident_kib() const;

private:
    bool reap(int flags);

    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_stdout = -1;
    int m_stderr = -1;
    std::optional<ExitStatus> m_status;
};

}
