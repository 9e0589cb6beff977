#include <string>

#include "resource_fixture.h"

namespace e2e {
namespace {

// Each round is a start of its own: a start with a stream closed failed in
// most rounds, but not in all of them, as threads race for the descriptor.
constexpr int k_rounds = 20;

struct ClosedStreamsCase {
    const char* label;
    const char* redirections; // as a shell closes them for the program it starts

    friend void PrintTo(const ClosedStreamsCase& row, std::ostream* out) { *out << row.label; }
};

// Launchers and daemons may start a program with standard streams closed. The
// next descriptor the program opens would take a closed one's place, and what
// it then writes to standard error (here, the report of the stale window
// manager check window, written once the display is open) would go wherever
// that descriptor leads, the X connection included.
class ClosedStandardStreams : public testing::TestWithParam<ClosedStreamsCase> {};

TEST_P(ClosedStandardStreams, TheWindowWorksAndClosesInEveryRound)
{
    XServer server;
    XSession session(server.display_name());
    session.set_root_window("_NET_SUPPORTING_WM_CHECK", session.gone_window());
    const Image picture = leopard();
    for (int round = 1; round <= k_rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ProgramOptions options = on_display(server.display_name());
        options.arguments = { "-c", std::string("exec \"$0\" ") + GetParam().redirections, RESOURCE_PROGRAM };
        Program program("/bin/sh", options);
        const auto window = wait_for_main_window(session, program, Deadline(k_patience));
        ASSERT_TRUE(window) << "no window";
        ASSERT_TRUE(session.answers_ping(*window, Deadline(k_patience))) << "the window does not answer a ping";
        session.click(*window, k_button_centre);
        const auto shown = session.wait_for_pixels(*window, k_picture, picture, Deadline(k_patience));
        ASSERT_TRUE(shown.matched) << "after the click: " << describe_difference(shown.image, picture);
        session.request_close(*window);
        const auto status = program.wait_for_exit(Deadline(k_patience));
        ASSERT_TRUE(status) << "the program still runs after being asked to close";
        ASSERT_EQ(*status, ExitStatus::with_code(0));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedStandardStreams,
    testing::Values(ClosedStreamsCase { "StandardError", "2>&-" },
        ClosedStreamsCase { "StandardOutputAndError", ">&- 2>&-" }),
    [](const testing::TestParamInfo<ClosedStreamsCase>& row) { return std::string(row.param.label); });

}
}
