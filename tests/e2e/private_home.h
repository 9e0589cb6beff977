#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace e2e {

// A home folder of the test's own, removed with it.
class PrivateHome {
public:
    PrivateHome()
        : m_path((std::filesystem::temp_directory_path() / "e2e-home-XXXXXX").string())
    {
        if (!mkdtemp(m_path.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + m_path);
    }
    ~PrivateHome()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& path() const { return m_path; }

    // Writes `text` to `relative`, making its folders, and dates the file and
    // its folders in the past, so that a rewrite shows even when its bytes are
    // the same as before.
    void write(const std::filesystem::path& relative, const std::string& text) const
    {
        std::filesystem::create_directories((std::filesystem::path(m_path) / relative).parent_path());
        std::ofstream(std::filesystem::path(m_path) / relative, std::ios::binary) << text;
        for (std::filesystem::path part = relative; !part.empty(); part = part.parent_path())
            date_in_the_past(std::filesystem::path(m_path) / part);
    }

    // Sets the times of `path` itself, not of what a link names, to long ago:
    // modified, and accessed, which a read then moves on to now (relatime).
    static void date_in_the_past(const std::filesystem::path& path)
    {
        constexpr timespec k_long_ago { 1'000'000'000, 0 };
        const timespec times[] { k_long_ago, k_long_ago };
        if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
            throw std::system_error(errno, std::generic_category(), "utimensat " + path.string());
    }

private:
    std::string m_path;
};

// What a path is, without reading it: the link and what it names, type, size,
// the time of modification and, when `read_counts`, the time of access, which
// a read of a regular file moves to now when it is dated as PrivateHome does.
inline std::string state_of(const std::filesystem::path& path, bool read_counts = false)
{
    std::ostringstream state;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return "missing";
    if (S_ISLNK(status.st_mode)) {
        state << "link to " << std::filesystem::read_symlink(path).string() << "; ";
        if (stat(path.c_str(), &status) != 0)
            return state.str() + "dangling";
    }
    state << "mode " << std::oct << status.st_mode << std::dec << ", size " << status.st_size << ", modified "
          << status.st_mtim.tv_sec << "." << status.st_mtim.tv_nsec;
    if (read_counts && S_ISREG(status.st_mode))
        state << ", accessed " << status.st_atim.tv_sec << "." << status.st_atim.tv_nsec;
    return state.str();
}

}
