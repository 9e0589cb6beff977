#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "program.h"

namespace e2e {
namespace {

// A display on this machine's TCP port 6000 + N that takes connections (the
// kernel completes them into its queue) and never answers a byte, as a hung
// or stopped X server does. Xvfb here listens on no TCP port.
class SilentDisplay {
public:
    SilentDisplay()
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            throw std::system_error(errno, std::generic_category(), "socket");
        for (int number = 900; number < 1000; ++number) {
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
            if (bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                if (listen(m_socket, 16) != 0)
                    break;
                m_name = "127.0.0.1:" + std::to_string(number);
                return;
            }
        }
        const int error = errno;
        close(m_socket);
        throw std::system_error(error, std::generic_category(), "no free port for a silent display");
    }
    ~SilentDisplay() { close(m_socket); }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    const std::string& name() const { return m_name; }

private:
    int m_socket = -1;
    std::string m_name;
};

struct DisplayCase {
    const char* label;
    bool silent_display;        // false: no DISPLAY at all
    bool standard_error_unread; // the message goes to a pipe nobody reads

    friend void PrintTo(const DisplayCase& row, std::ostream* out) { *out << row.label; }
};

// Without a display that answers, the program says why and ends with exit
// code 1 within a few seconds, even when nobody reads what it says (the
// messages without a display at all are checked with the error dialog's).
class WithoutAnAnswer : public testing::TestWithParam<DisplayCase> {};

TEST_P(WithoutAnAnswer, TheProgramSaysSoAndEnds)
{
    std::optional<SilentDisplay> display;
    ProgramOptions options;
    if (GetParam().silent_display) {
        display.emplace();
        options.display = display->name();
    } else {
        options.environment = { "DISPLAY" };
    }
    options.standard_error_unread = GetParam().standard_error_unread;
    Program program(RESOURCE_PROGRAM, options);
    const auto status = program.wait_for_exit(Deadline(20s));
    ASSERT_TRUE(status) << "the program still waits after 20 s";
    EXPECT_EQ(*status, ExitStatus::with_code(1));
    if (display && !GetParam().standard_error_unread) {
        EXPECT_EQ(program.standard_error(), "The X display \"" + display->name() + "\" did not answer within 5 s\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutAnAnswer,
    testing::Values(DisplayCase { "NoDisplayNobodyReads", false, true }, DisplayCase { "SilentDisplay", true, false },
        DisplayCase { "SilentDisplayNobodyReads", true, true }),
    [](const testing::TestParamInfo<DisplayCase>& row) { return std::string(row.param.label); });

}
}
