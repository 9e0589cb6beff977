#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resource_fixture.h"

namespace e2e {
namespace {

// What another client does: before the program starts, or once its window is
// shown. Either may be empty.
using Fault = std::function<void(XSession& session)>;
using FaultOnWindow = std::function<void(XSession& session, WindowId window)>;

struct XFaultCase {
    const char* label;
    Fault before_start;
    FaultOnWindow once_shown;
    // What standard error must say: lines holding every part of one of these,
    // at least one such line and none twice. A server may refuse the same
    // fault in more than one way, depending on when the program next draws.
    std::vector<std::vector<std::string>> reported;
    unsigned long server_memory = 0; // the X server's address space; 0: no limit

    friend void PrintTo(const XFaultCase& row, std::ostream* out) { *out << row.label; }
};

// Lines of `text` that hold every one of `parts`.
int lines_with(const std::string& text, const std::vector<std::string>& parts)
{
    int count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        bool all = true;
        for (const std::string& part : parts)
            all = all && line.find(part) != std::string::npos;
        count += all ? 1 : 0;
        start = end + 1;
    }
    return count;
}

// The program on a server where another client makes its requests fail: the
// server reports each failure to the program, which must say so and go on
// working as if nothing had happened.
class XErrors : public testing::TestWithParam<XFaultCase> {
protected:
    XErrors()
        : m_server(GetParam().server_memory ? XServer::short_of_memory(GetParam().server_memory) : XServer())
        , m_program(started())
    {
    }

    Program started()
    {
        if (GetParam().before_start)
            GetParam().before_start(m_session);
        return Program(RESOURCE_PROGRAM, on_display(m_server.display_name()));
    }

    XServer m_server;
    XSession m_session { m_server.display_name() };
    Program m_program;
};

TEST_P(XErrors, AreReportedOnceAndTheProgramGoesOn)
{
    const auto window = wait_for_main_window(m_session, m_program, Deadline(k_patience));
    ASSERT_TRUE(window) << "no window; standard error:\n"
                        << m_program.standard_error();
    const auto drawn = m_session.wait_for_pixels(
        *window, k_client, [](const Image& client) { return shows_button_alone(client); }, Deadline(k_patience));
    ASSERT_TRUE(drawn.matched) << "the window never showed its button alone; standard error:\n"
                               << m_program.standard_error();

    if (GetParam().once_shown)
        GetParam().once_shown(m_session, *window);
    ASSERT_TRUE(m_session.round_trip(*window, k_background_spot, Deadline(k_patience)))
        << "the program no longer answers and repaints; standard error:\n"
        << m_program.standard_error();

    m_session.click(*window, k_button_centre);
    const Image expected = paste(drawn.image, leopard(), { k_picture.x, k_picture.y });
    const auto shown = m_session.wait_for_pixels(*window, k_client, expected, Deadline(k_patience));
    EXPECT_TRUE(shown.matched) << "after the click: " << describe_difference(shown.image, expected);

    m_session.request_close(*window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    const std::string errors = m_program.standard_error();
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << errors;
    int seen = 0;
    for (const std::vector<std::string>& report : GetParam().reported) {
        const int lines = lines_with(errors, report);
        EXPECT_LE(lines, 1) << "reported more than once; standard error:\n"
                            << errors;
        seen += lines;
    }
    EXPECT_GE(seen, 1) << "not reported; standard error:\n"
                       << errors;
}

// The drag's source names itself in every message; it is gone before the
// first arrives, so reading its type list and answering its positions fail.
void drag_from_a_gone_source(XSession& session, WindowId window)
{
    const WindowId source = session.gone_window();
    const Rect at = session.geometry(window);
    constexpr long k_protocol_version = 5;
    constexpr long k_more_than_three_types = 1;
    session.send_message(window, "XdndEnter", { static_cast<long>(source), k_protocol_version << 24 | k_more_than_three_types });
    for (int step = 0; step < 5; ++step) {
        const long x = at.x + k_picture.x + 10 * step;
        const long y = at.y + k_picture.y + 10;
        session.send_message(window, "XdndPosition", { static_cast<long>(source), 0, x << 16 | y, 0, 0 });
    }
}

// A client asks for the clipboard and is gone before the answer: the
// program's answer to it fails.
void requestor_that_is_gone(XSession& session, WindowId window)
{
    for (int ask = 0; ask < 3; ++ask)
        session.ask_for_selection(window, session.gone_window());
}

// A window manager that makes the window far larger than the server can give
// the program memory for: its back buffer cannot be made, then can again.
void huge_window(XSession& session, WindowId window)
{
    const Rect normal = session.geometry(window);
    const Rect huge { normal.x, normal.y, 16000, 16000 };
    session.move_resize(window, huge);
    ASSERT_TRUE(session.wait_for_geometry(window, huge, Deadline(k_patience)));
    // The program draws after the events that came with one wait; a second
    // answer comes after that drawing.
    for (int ping = 0; ping < 2; ++ping)
        ASSERT_TRUE(session.answers_ping(window, Deadline(k_patience)));
    session.move_resize(window, normal);
    ASSERT_TRUE(session.wait_for_geometry(window, normal, Deadline(k_patience)));
}

INSTANTIATE_TEST_SUITE_P(Faults, XErrors,
    testing::Values(
        XFaultCase { "StaleWindowManagerCheck",
            [](XSession& session) { session.set_root_window("_NET_SUPPORTING_WM_CHECK", session.gone_window()); },
            {}, { { "BadWindow", "X_GetProperty" } } },
        XFaultCase { "DragFromAGoneSource", {}, drag_from_a_gone_source, { { "BadWindow", "X_SendEvent" } } },
        XFaultCase { "RequestorThatIsGone", {}, requestor_that_is_gone, { { "BadWindow", "X_SendEvent" } } },
        // The server drops the back buffer it cannot grow, and the program is
        // refused for letting the dropped one go; the new one it makes is
        // refused for memory only if it draws before the window shrinks back.
        XFaultCase { "ServerShortOfMemory", {}, huge_window, { { "BadAlloc" }, { "DBEBadBuffer" } }, 512ul << 20 }),
    [](const testing::TestParamInfo<XFaultCase>& row) { return std::string(row.param.label); });

// The server closes the program's connection: the program says so in its own
// words and ends with exit code 1, also when nobody reads what it says.
class LostConnection : public testing::TestWithParam<bool> {};

TEST_P(LostConnection, IsSaidAndEndsWithCodeOne)
{
    const bool unread = GetParam();
    XServer server;
    XSession session(server.display_name());
    ProgramOptions options = on_display(server.display_name());
    options.standard_error_unread = unread;
    Program program(RESOURCE_PROGRAM, options);
    const auto window = wait_for_main_window(session, program, Deadline(k_patience));
    ASSERT_TRUE(window) << "no window; standard error:\n"
                        << program.standard_error();
    ASSERT_TRUE(session.answers_ping(*window, Deadline(k_patience)));

    session.kill_client(*window);
    const auto status = program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs without its connection";
    EXPECT_EQ(*status, ExitStatus::with_code(1));
    if (!unread) {
        EXPECT_EQ(program.standard_error(), "The connection to the X display \"" + server.display_name() + "\" was lost\n");
    }
}

INSTANTIATE_TEST_SUITE_P(StandardError, LostConnection, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& row) { return row.param ? std::string("Unread") : std::string("Kept"); });

}
}
