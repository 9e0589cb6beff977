// A launcher's window state: Wine's start, with /min, /max or neither, as a
// shortcut set to run minimised or maximised starts a program. The program's
// main window opens as a bare Win32 program's first window does when started
// the same way; the backend's own suite, started so too, checks that only the
// main window's first show takes the state.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "program_on_wine.h"
#include "tests/unit/label_name.h"

namespace e2e::windows {
namespace {

struct LaunchCase {
    const char* label;
    std::vector<std::string> options;
    const char* state;

    friend void PrintTo(const LaunchCase& row, std::ostream* out) { *out << row.label; }
};

class LaunchedState : public testing::TestWithParam<LaunchCase> {
protected:
    // The command as start runs it: it waits for the program and ends with its exit code.
    std::vector<std::string> started(const std::vector<std::string>& command) const
    {
        std::vector<std::string> start { "start", "/wait" };
        start.insert(start.end(), GetParam().options.begin(), GetParam().options.end());
        start.emplace_back("/unix");
        start.insert(start.end(), command.begin(), command.end());
        return start;
    }

    XServer m_server;
};

// What window_probe first-show's exit code says.
std::string bare_state(int exit_code)
{
    switch (exit_code) {
    case 10:
        return "normal";
    case 11:
        return "iconic";
    case 12:
        return "zoomed";
    default:
        return "none: window_probe ended with " + std::to_string(exit_code);
    }
}

TEST_P(LaunchedState, IsTheMainWindowsFirstShowAsABareProgramsFirstWindow)
{
    const std::string display = m_server.display_name();
    int exit_code = -1;
    run_to_end(started({ WINDOW_PROBE, "first-show" }), display, &exit_code);
    const std::string bare = bare_state(exit_code);
    ASSERT_EQ(bare, GetParam().state) << "a bare program's first window, started so";

    // The program itself: its window as the bare one, and closing still ends it.
    {
        ProgramOptions options = on_display(display);
        options.arguments = started({ RESOURCE_EXE });
        options.environment = wine_environment();
        Program program(WINE_RUN, options);
        XSession session(display);
        ASSERT_TRUE(session.wait_for_window([&](WindowId w) { return session.title(w) == "Resource"; }, Deadline(k_start_patience)))
            << "no window titled Resource appeared; standard error:\n"
            << program.standard_error();
        // Wine makes the X window before the program shows its window.
        std::string state = "hidden";
        for (const Deadline shown(k_start_patience); state == "hidden" && !shown.passed();) {
            const auto said = probe({ "geometry" }, display);
            const auto found = said.find("state");
            state = found == said.end() ? "hidden" : found->second;
        }
        EXPECT_EQ(state, bare) << "the program's main window";
        int close_code = -1;
        const std::string said = run_to_end({ CLOSE_WINDOW, "send" }, display, &close_code);
        EXPECT_EQ(close_code, 0) << said;
        const auto status = program.wait_for_exit(Deadline(k_patience));
        ASSERT_TRUE(status) << "the program still runs";
        EXPECT_EQ(*status, ExitStatus::with_code(0)) << program.standard_error();
    }

    // The backend's suite, whose output start does not pass on: its report is a file.
    const std::filesystem::path report = std::filesystem::temp_directory_path()
        / ("launched-state-" + std::to_string(getpid()) + "-" + GetParam().label + ".xml");
    std::filesystem::remove(report);
    exit_code = -1;
    run_to_end(started({ WIN32_BACKEND_TESTS, "--gtest_filter=LauncherState.*", "--gtest_output=xml:Z:" + report.string() }), display,
        &exit_code, { "RESOURCE_LAUNCHED_STATE=" + bare });
    std::ifstream file(report);
    const std::string said { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    std::filesystem::remove(report);
    EXPECT_EQ(exit_code, 0) << said;
    // A suite that matched nothing, or skipped, passes too.
    EXPECT_NE(said.find("<testsuites tests=\"1\" failures=\"0\""), std::string::npos) << said;
    EXPECT_NE(said.find("skipped=\"0\""), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Launches, LaunchedState,
    testing::Values(LaunchCase { "Plain", {}, "normal" }, LaunchCase { "Minimised", { "/min" }, "iconic" },
        LaunchCase { "Maximised", { "/max" }, "zoomed" }),
    LabelName());

}
}
