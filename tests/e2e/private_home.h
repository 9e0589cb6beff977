#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

}
