#include <string>

#include "display_relay.h"
#include "held_maps.h"
#include "resource_fixture.h"

namespace e2e {
namespace {

// Through a link that holds every read this long, each round trip costs
// twice as much; a start makes some tens of them.
constexpr auto k_link_delay = 200ms;
// Far beyond what such a start takes here (about 10 s), for a machine several
// times slower and loaded.
constexpr auto k_slow_patience = 180s;

// A display reached through a slow link (an ssh -X across continents, a
// loaded VPN) answers every request, late: the program starts, however
// slowly, and works as it does on a fast one.
TEST(SlowDisplay, TheProgramStartsShowsThePictureAndCloses)
{
    XServer server;
    XSession session(server.display_name());
    DisplayRelay relay(server.display_name(), { .delay = k_link_delay });
    Program program(RESOURCE_PROGRAM, on_display(relay.name()));

    const auto window = wait_for_main_window(session, program, Deadline(k_slow_patience));
    ASSERT_TRUE(window) << "no window; the program " << (program.running() ? "still runs" : "has ended")
                        << "; its standard error:\n"
                        << program.standard_error();
    const auto drawn = session.wait_for_pixels(
        *window, k_client, [](const Image& client) { return shows_button_alone(client); }, Deadline(k_slow_patience));
    ASSERT_TRUE(drawn.matched) << "the window never showed its button alone; standard error:\n"
                               << program.standard_error();

    session.click(*window, k_button_centre);
    const Image expected = paste(drawn.image, leopard(), { k_picture.x, k_picture.y });
    const auto shown = session.wait_for_pixels(*window, k_client, expected, Deadline(k_slow_patience));
    EXPECT_TRUE(shown.matched) << "after the click: " << describe_difference(shown.image, expected);

    session.request_close(*window);
    const auto status = program.wait_for_exit(Deadline(k_slow_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << program.standard_error();
}

// A window manager may map the window late, or not until the user asks: the
// program then waits for events that do not come, which is no silence of the
// server's. It starts when its window is mapped, however late.
TEST(LateMap, TheProgramWaitsForItsWindowManager)
{
    XServer server;
    XSession session(server.display_name());
    HeldMaps window_manager(server.display_name());
    Program program(RESOURCE_PROGRAM, on_display(server.display_name()));
    ASSERT_TRUE(window_manager.wait_for_request(Deadline(k_patience))) << "the program asked for no window to be mapped";
    // Longer than the silence that ends a start.
    const auto ended = program.wait_for_exit(Deadline(8s));
    ASSERT_FALSE(ended) << "the program ended with " << *ended << " while its window was held; standard error:\n"
                        << program.standard_error();

    window_manager.release();
    const auto window = wait_for_main_window(session, program, Deadline(k_patience));
    ASSERT_TRUE(window) << "no window once mapped";
    session.click(*window, k_button_centre);
    const Image picture = leopard();
    const auto shown = session.wait_for_pixels(*window, k_picture, picture, Deadline(k_patience));
    EXPECT_TRUE(shown.matched) << "after the click: " << describe_difference(shown.image, picture);
    session.request_close(*window);
    const auto status = program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    EXPECT_EQ(*status, ExitStatus::with_code(0));
}

struct SilenceCase {
    const char* label;
    int answers; // the server's reads that reach the program before it falls silent

    friend void PrintTo(const SilenceCase& row, std::ostream* out) { *out << row.label; }
};

// A server that answers at first and then says nothing more, at any point of
// the start up to the first paint: the program says so and ends with exit
// code 1 within a few seconds of the silence.
class SilentMidStart : public testing::TestWithParam<SilenceCase> {};

TEST_P(SilentMidStart, TheProgramSaysSoAndEnds)
{
    XServer server;
    DisplayRelay relay(server.display_name(), { .server_reads = GetParam().answers });
    Program program(RESOURCE_PROGRAM, on_display(relay.name()));
    const auto status = program.wait_for_exit(Deadline(30s));
    ASSERT_TRUE(status) << "the program still waits 30 s after the server fell silent, after "
                        << relay.server_reads_passed() << " of its reads";
    EXPECT_EQ(*status, ExitStatus::with_code(1));
    EXPECT_EQ(program.standard_error(), "The X display \"" + relay.name() + "\" did not answer within 5 s\n");
    EXPECT_EQ(relay.server_reads_passed(), GetParam().answers) << "the program ended before the silence began";
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentMidStart,
    // A start here takes some 45 to 50 reads of the server's, the first of
    // them the connection's setup, the last ones those of the first paint.
    testing::Values(SilenceCase { "AfterTheFirstAnswer", 1 }, SilenceCase { "EarlyInTheStart", 10 },
        SilenceCase { "HalfwayThroughTheStart", 20 }, SilenceCase { "LateInTheStart", 30 }),
    [](const testing::TestParamInfo<SilenceCase>& row) { return std::string(row.param.label); });

}
}
