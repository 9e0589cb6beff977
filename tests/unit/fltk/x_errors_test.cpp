#include "platform/fltk/x_errors.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "tests/e2e/x_server.h"

// Last: Xlib's macros (None, Bool) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

// Standard error into a memory file for as long as the object lives.
class CapturedStandardError {
public:
    CapturedStandardError()
        : m_file(memfd_create("standard-error", MFD_CLOEXEC))
        , m_saved(dup(STDERR_FILENO))
    {
        if (m_file < 0 || m_saved < 0 || std::fflush(stderr) != 0 || dup2(m_file, STDERR_FILENO) < 0)
            throw std::system_error(errno, std::generic_category(), "capturing standard error");
    }
    ~CapturedStandardError()
    {
        (void)std::fflush(stderr);
        (void)dup2(m_saved, STDERR_FILENO);
        (void)close(m_saved);
        (void)close(m_file);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    std::vector<std::string> lines() const
    {
        (void)std::fflush(stderr);
        std::string text;
        std::string chunk(4096, '\0');
        for (off_t at = 0;;) {
            const ssize_t got = pread(m_file, chunk.data(), chunk.size(), at);
            if (got <= 0)
                break;
            text.append(chunk, 0, static_cast<std::size_t>(got));
            at += got;
        }
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    int m_file;
    int m_saved;
};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The request a report names, by Xlib's name for it or by its numbers.
bool names_request(const std::string& line, int request)
{
    const std::string number = std::to_string(request);
    return line.find("(request " + number + ")") != std::string::npos
        || line.find("from request " + number + ".") != std::string::npos;
}

// Errors of 40 kinds, each twice, as Xlib hands them to the handler: the first
// 32 kinds are reported once each, then one line says that more follow, and
// nothing more is said however many come.
TEST(XErrors, ReportThirtyTwoKindsOnceEachThenSayOnceThatMoreFollow)
{
    e2e::XServer server;
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(server.display_name().c_str()));
    ASSERT_TRUE(display) << "no connection to " << server.display_name();
    fltk::handle_x_errors();
    // Setting a handler gives back the one it replaces: the backend's.
    const XErrorHandler report = XSetErrorHandler(nullptr);
    ASSERT_NE(report, nullptr);

    constexpr int k_kinds = 40;
    constexpr int k_reported = 32;
    std::vector<std::string> lines;
    {
        const CapturedStandardError captured;
        for (int round = 0; round < 2; ++round) {
            for (int request = 1; request <= k_kinds; ++request) {
                XErrorEvent event {};
                event.display = display.get();
                event.resourceid = 0x1234;
                event.error_code = BadWindow;
                event.request_code = static_cast<unsigned char>(request);
                report(display.get(), &event);
            }
        }
        lines = captured.lines();
    }

    ASSERT_EQ(lines.size(), std::size_t { k_reported + 1 }) << testing::PrintToString(lines);
    for (int request = 1; request <= k_reported; ++request) {
        const std::string& line = lines[static_cast<std::size_t>(request - 1)];
        EXPECT_TRUE(names_request(line, request) && line.find("BadWindow") != std::string::npos
            && line.ends_with("about 0x1234; the program goes on"))
            << line;
    }
    EXPECT_TRUE(lines.back().ends_with(": more kinds of X errors follow; they are not reported")) << lines.back();
}

}
