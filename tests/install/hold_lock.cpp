// hold_lock <file>...
//
// Takes a write lock on each file as the package manager takes its locks (a
// whole-file fcntl lock, which apt reports with the holder's process id and
// name), says "held" on a line, and keeps them until its standard input ends.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

class LockedFile {
public:
    explicit LockedFile(const char* path)
        : m_file(open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0640))
    {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (m_file < 0 || fcntl(m_file, F_SETLK, &lock) != 0)
            m_error = errno;
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    LockedFile(LockedFile&& other) noexcept
        : m_file(other.m_file)
        , m_error(other.m_error)
    {
        other.m_file = -1;
    }
    LockedFile& operator=(LockedFile&&) = delete;
    ~LockedFile()
    {
        if (m_file >= 0)
            close(m_file);
    }

    // 0 while the lock is held, else why it is not.
    int error() const { return m_error; }

private:
    int m_file;
    int m_error = 0;
};

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        (void)std::fprintf(stderr, "usage: %s <file>...\n", argv[0]);
        return 2;
    }
    std::vector<LockedFile> files;
    for (int i = 1; i < argc; ++i) {
        files.emplace_back(argv[i]);
        if (files.back().error() != 0) {
            (void)std::fprintf(stderr, "hold_lock: %s: %s\n", argv[i], std::strerror(files.back().error()));
            return 1;
        }
    }
    (void)std::puts("held");
    (void)std::fflush(stdout);
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
