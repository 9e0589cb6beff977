#include <string>
#include <string_view>
#include <vector>

#include "program_on_wine.h"

namespace e2e::windows {
namespace {

// However the window is ended, the program must be gone soon after: a hang
// in the message loop, which lasts for ever, not a slow machine, is what this
// deadline catches, so it allows for a loaded one.
constexpr auto k_end_deadline = 10s;

// A way to end the program: a Win32 client's (close_window's route), or keys
// that the user presses.
struct ClosingRoute {
    const char* name;
    const char* client_route;
    std::vector<std::vector<std::string_view>> keys;

    friend void PrintTo(const ClosingRoute& route, std::ostream* out) { *out << route.name; }
};

class Closing : public ProgramOnWine, public testing::WithParamInterface<ClosingRoute> {
protected:
    Closing()
        : ProgramOnWine(RESOURCE_EXE)
    {
    }
};

TEST_P(Closing, EndsTheProgramWithExitCodeZero)
{
    const ClosingRoute& route = GetParam();
    std::optional<ExitStatus> status;
    if (route.client_route) {
        // The client waits for the program's end itself, from the moment the
        // last message was handled: its exit code says whether it came in time.
        int client_code = -1;
        const std::string said = run_to_end({ CLOSE_WINDOW, route.client_route }, m_server.display_name(), &client_code);
        EXPECT_EQ(client_code, 0) << "the program did not end with code 0 within 10 s of the message:\n"
                                  << said;
        status = m_program->wait_for_exit(Deadline(k_patience));
    } else {
        point_into_window();
        for (const std::vector<std::string_view>& chord : route.keys)
            m_session.press_keys(chord);
        status = m_program->wait_for_exit(Deadline(k_end_deadline));
    }
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program->standard_error();
}

INSTANTIATE_TEST_SUITE_P(Routes, Closing,
    testing::Values(ClosingRoute { "SentClose", "send", {} }, ClosingRoute { "PostedClose", "post", {} },
        ClosingRoute { "SessionEnd", "session", {} }, ClosingRoute { "AltF4", nullptr, { { "Alt_L", "F4" } } },
        // The system menu, opened from the keyboard, and its Close item.
        ClosingRoute { "SystemMenu", nullptr, { { "Alt_L", "space" }, { "c" } } }),
    [](const testing::TestParamInfo<ClosingRoute>& route) { return std::string(route.param.name); });

class CancelledSessionEnd : public ProgramOnWine {
protected:
    CancelledSessionEnd()
        : ProgramOnWine(RESOURCE_EXE)
    {
    }
};

// A session's end called off after the program agreed to it: the program
// goes on as before, and closing it later ends it as ever.
TEST_F(CancelledSessionEnd, LeavesTheProgramRunningAndWorking)
{
    int client_code = -1;
    const std::string said = run_to_end({ CLOSE_WINDOW, "cancelled" }, m_server.display_name(), &client_code);
    ASSERT_EQ(client_code, 0) << "the program did not go on after the cancelled end:\n"
                              << said;
    ASSERT_NO_FATAL_FAILURE(press_and_expect_exact_picture());
    const std::string closed = run_to_end({ CLOSE_WINDOW, "send" }, m_server.display_name(), &client_code);
    EXPECT_EQ(client_code, 0) << "the program did not end with code 0 within 10 s of WM_CLOSE:\n"
                              << closed;
    const auto status = m_program->wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program->standard_error();
}

}
}
