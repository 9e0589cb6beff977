/*
 * Decides whether a settings file may be read: stat the path, refuse anything not a regular file
 * within k_settings_file_limit, then open it without blocking and fstat the open descriptor to
 * check the same again. A path with nothing there yields the default missing state with no reason.
 */
#include "settings_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fltk {

namespace {

SettingsFile refused(std::string why)
{
    return { SettingsFile::State::refused, std::move(why) };
}

// Nothing when the file is one to read.
std::string what_is_wrong(const struct stat& status)
{
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    // With the 16 KiB limit the reason reads "it is larger than 16 KiB"; a negative size is
    // refused as well.
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > k_settings_file_limit)
        return "it is larger than " + std::to_string(k_settings_file_limit / 1024) + " KiB";
    return {};
}

// Closes its descriptor on scope exit, so every return below releases the opened file.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            (void)close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return m_fd; }

private:
    int m_fd;
};

}

SettingsFile check_settings_file(const std::string& path)
{
    // stat, not open, first: opening a device can do something of its own.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        // ENOTDIR means a part of the path is not a directory, so no file can be there either.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return refused(std::strerror(errno));
    }
    if (std::string why = what_is_wrong(status); !why.empty())
        return refused(std::move(why));
    // It may have been replaced since; without blocking, a FIFO opens at once.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return refused(std::strerror(errno));
    // The opened descriptor is checked, not the path, since the path may now name something else.
    if (fstat(file.get(), &status) != 0)
        return refused(std::strerror(errno));
    if (std::string why = what_is_wrong(status); !why.empty())
        return refused(std::move(why));
    return { SettingsFile::State::readable, {} };
}

}
