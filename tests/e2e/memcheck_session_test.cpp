#include <algorithm>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "resource_fixture.h"

namespace e2e {
namespace {

// Any exit code the program never uses itself, so a memcheck finding cannot
// pass for the program's own result.
constexpr int k_memcheck_error_exit = 86;
constexpr int k_clicks = 50;
constexpr int k_clicks_between_pings = 10;
// Memcheck runs the program some tens of times slower than it runs alone, and
// its start (reading the debug information of every library) takes seconds.
constexpr auto k_slow_patience = 120s;

std::vector<std::string> memcheck_arguments()
{
    return {
        "--tool=memcheck",
        "--leak-check=full",
        "--show-leak-kinds=definite,indirect",
        "--errors-for-leak-kinds=definite,indirect",
        "--error-exitcode=" + std::to_string(k_memcheck_error_exit),
        // Where an uninitialised value came from costs much time; a finding is
        // replayed with it by hand.
        "--track-origins=no",
        "--num-callers=40",
        "--suppressions=" MEMCHECK_SUPPRESSIONS, // NOLINT(bugprone-suspicious-missing-comma): one argument, the path joined on
        RESOURCE_PROGRAM,
    };
}

// The number memcheck's summary gives after `label` (e.g. "definitely lost:"),
// or -1 when the line is missing.
long summary_figure(const std::string& log, const std::string& label)
{
    std::smatch match;
    if (!std::regex_search(log, match, std::regex(label + " *([0-9,]+)")))
        return -1;
    std::string digits = match[1];
    std::erase(digits, ',');
    return std::stol(digits);
}

class UnderMemcheck : public ProgramOnXvfb {
protected:
    UnderMemcheck()
        : ProgramOnXvfb(VALGRIND_PROGRAM, memcheck_arguments(), k_slow_patience)
    {
    }
};

TEST_F(UnderMemcheck, ASessionOfLoadsHasNoErrorsAndLeaksNothing)
{
    const Image picture = leopard();
    click_button();
    const auto first = m_session.wait_for_pixels(m_window, k_picture, picture, Deadline(k_slow_patience));
    ASSERT_TRUE(first.matched) << "the picture area after the first click: "
                               << describe_difference(first.image, picture);
    for (int click = 2; click <= k_clicks; ++click) {
        click_button();
        if (click % k_clicks_between_pings == 0) {
            ASSERT_TRUE(m_session.answers_ping(m_window, Deadline(k_slow_patience)))
                << "no answer to the ping after " << click << " clicks";
        }
    }
    ASSERT_TRUE(m_session.round_trip(m_window, k_background_spot, Deadline(k_slow_patience)));
    const Image expected = paste(m_start, picture, { k_picture.x, k_picture.y });
    const Image shown = m_session.capture(m_window, k_client);
    EXPECT_EQ(shown, expected) << "after " << k_clicks << " clicks: " << describe_difference(shown, expected);

    m_session.request_close(m_window);
    // The leak check runs after the program's own exit, at memcheck's pace.
    const auto status = m_program.wait_for_exit(Deadline(k_slow_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    const std::string log = m_program.standard_error();
    ASSERT_NE(log.find("Memcheck, a memory error detector"), std::string::npos)
        << "memcheck did not run the program:\n"
        << log;
    EXPECT_EQ(*status, ExitStatus::with_code(0));
    EXPECT_EQ(summary_figure(log, "ERROR SUMMARY:"), 0);
    // With every block freed, memcheck prints no leak summary at all.
    if (log.find("All heap blocks were freed") == std::string::npos) {
        EXPECT_EQ(summary_figure(log, "definitely lost:"), 0);
        EXPECT_EQ(summary_figure(log, "indirectly lost:"), 0);
    }
    if (HasFailure())
        std::cout << "memcheck's log:\n"
                  << log;
    else
        std::cout << log.substr(std::min(log.find("HEAP SUMMARY"), log.size()));
}

}
}
