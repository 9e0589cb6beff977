/*
 * Starts a child process with fork and execve, giving it the test's environment plus the caller's
 * changes, sending its standard output and error to memory files, and reporting a failed exec back
 * over a close-on-exec pipe. After the constructor, the pid and a pidfd drive every wait. reap
 * stores the status in m_status, which running, wait_for_exit, stop and the destructor all check
 * first, so the child is waited for only once. wait_for_exit polls the pidfd until the deadline,
 * and stop moves from SIGTERM to SIGKILL. The captures are read with pread from offset zero, so
 * each read returns all output so far.
 */
#include "program.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

[[noreturn]] void throw_errno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

int make_capture(const char* name)
{
    // With MFD_CLOEXEC the file stays out of the executed program except as the copies dup2 makes
    // on 1 and 2, which do not carry the flag.
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        throw_errno("memfd_create");
    return fd;
}

// pread leaves the file offset alone. The child's writes move that shared offset to the end, so a
// plain read would find nothing, while this returns the whole capture on every call.
std::string read_capture(int fd)
{
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return text;
}

// Any status that is not a normal exit is taken as death by a signal; waitpid is only called with
// 0 or WNOHANG, so a stopped child is never reported.
ExitStatus decode(int status)
{
    if (WIFEXITED(status))
        return ExitStatus::with_code(WEXITSTATUS(status));
    return { false, 0, WTERMSIG(status) };
}

}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status)
{
    if (status.exited)
        return out << "exit code " << status.code;
    return out << "signal " << status.signal << " (" << strsignal(status.signal) << ")";
}

Program::Program(const std::string& path, Options options)
{
    // Everything the child needs is built before fork: between fork and exec only
    // async-signal-safe calls are allowed.
    std::vector<std::string> arguments { path };
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> changes = options.environment;
    if (options.display)
        changes.push_back("DISPLAY=" + *options.display);
    // "HOME=/x" gives "HOME", and a bare "NO_AT_BRIDGE" gives itself because find returns npos. An
    // inherited variable named by any change is dropped, and only changes with '=' are added back,
    // so a bare name removes it.
    const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name = name_of(*entry);
        if (std::none_of(changes.begin(), changes.end(), [&](const std::string& change) { return name_of(change) == name; }))
            environment.emplace_back(*entry);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    m_stdout = make_capture("stdout");
    m_stderr = make_capture("stderr");
    const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_input < 0)
        throw_errno("open /dev/null");

    int unread[2] = { -1, -1 };
    if (options.standard_error_unread) {
        if (pipe2(unread, O_CLOEXEC) != 0)
            throw_errno("pipe2");
        // The read end is closed at once, so the child's standard error is a pipe with no reader.
        close(unread[0]);
    }

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int exec_error[2];
    if (pipe2(exec_error, O_CLOEXEC) != 0)
        throw_errno("pipe2");

    // If the test died between fork and prctl, the child has been reparented, getppid no longer
    // matches, and the child exits instead of running unwatched.
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid < 0)
        throw_errno("fork");
    if (m_pid == 0) {
        // Dying with the test keeps a crashed test from leaving processes behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(null_input, 0);
        dup2(m_stdout, 1);
        dup2(options.standard_error_unread ? unread[1] : m_stderr, 2);
        // As a desktop starts a program, whatever the test process ignores.
        (void)signal(SIGPIPE, SIG_DFL);
        if (options.inherited_fd >= 0)
            fcntl(options.inherited_fd, F_SETFD, 0);
        if (options.address_space_limit) {
            const rlimit limit { *options.address_space_limit, *options.address_space_limit };
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        // The pipe is close-on-exec, so a successful exec closes it unwritten and the parent reads
        // end of file.
        [[maybe_unused]] const ssize_t written = write(exec_error[1], &error, sizeof error);
        _exit(127);
    }
    close(null_input);
    if (unread[1] >= 0)
        close(unread[1]);
    // The parent must drop its own write end, or the read below would never see end of file. n > 0
    // means exec failed; n == 0 means it succeeded.
    close(exec_error[1]);
    int error = 0;
    ssize_t n;
    do
        n = read(exec_error[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    close(exec_error[0]);
    // The pid still names the child here, because the child stays unreaped until reap.
    m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    if (n > 0) {
        reap(0);
        errno = error;
        throw_errno("exec " + path);
    }
    if (m_pidfd < 0)
        throw_errno("pidfd_open");
}

Program::~Program()
{
    // A destructor must not throw: a child that cannot be stopped is left to the test's own end.
    try {
        // A set m_status means the child was already reaped, and there is nothing to stop.
        if (m_pid > 0 && !m_status)
            stop();
    } catch (...) {
    }
    for (const int fd : { m_pidfd, m_stdout, m_stderr })
        if (fd >= 0)
            close(fd);
}

// The status is cached because a second waitpid on a reaped child would fail. With WNOHANG, a
// running child makes waitpid return 0, so this returns false.
bool Program::reap(int flags)
{
    if (m_status)
        return true;
    int status = 0;
    pid_t result;
    do
        result = waitpid(m_pid, &status, flags);
    while (result < 0 && errno == EINTR);
    if (result == m_pid) {
        m_status = decode(status);
        return true;
    }
    if (result < 0)
        throw_errno("waitpid");
    return false;
}

bool Program::running()
{
    return !reap(WNOHANG);
}

std::optional<ExitStatus> Program::wait_for_exit(const Deadline& deadline)
{
    // Reaping before each poll returns at once for a child that has already ended. A readable
    // pidfd means exit, which the next reap collects, and EINTR just loops. At the deadline, one
    // last reap catches an exit that raced the timeout.
    while (!reap(WNOHANG)) {
        pollfd exited { m_pidfd, POLLIN, 0 };
        const int ready = poll(&exited, 1, deadline.remaining_ms());
        if (ready < 0 && errno != EINTR)
            throw_errno("poll");
        if (ready == 0 && deadline.passed())
            return reap(WNOHANG) ? m_status : std::nullopt;
    }
    return m_status;
}

// For a child that ignores SIGTERM, this waits out the grace time (5 s by default), then sends
// SIGKILL, and reap(0) blocks until the child is collected, so m_status is set on return.
ExitStatus Program::stop(Clock::duration grace)
{
    if (!running())
        return *m_status;
    kill(m_pid, SIGTERM);
    if (auto status = wait_for_exit(Deadline(grace)))
        return *status;
    kill(m_pid, SIGKILL);
    reap(0);
    return *m_status;
}

std::string Program::standard_output() const
{
    return read_capture(m_stdout);
}

std::string Program::standard_error() const
{
    return read_capture(m_stderr);
}

// For a line such as "VmRSS:   1234 kB", stol skips the spaces and stops before "kB", giving 1234.
// It throws when the file yields no such line.
long Program::resident_kib() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    throw std::runtime_error("no VmRSS for process " + std::to_string(m_pid));
}

}
