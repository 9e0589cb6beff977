// The Win32 backend's own tests (backend/), which make real windows and so
// need a display: each suite run under Wine on an X server of its own, at the
// screen densities where what it checks depends on the scale.
#include <optional>
#include <string>

#include "program_on_wine.h"
#include "tests/unit/label_name.h"

namespace e2e::windows {
namespace {

struct SuiteCase {
    const char* label;
    const char* filter;
    int dpi;

    friend void PrintTo(const SuiteCase& row, std::ostream* out) { *out << row.label; }
};

class Win32Backend : public testing::TestWithParam<SuiteCase> {};

TEST_P(Win32Backend, PassesOnADisplay)
{
    const SuiteCase& suite = GetParam();
    const XServer server;
    std::optional<ScreenDpi> dpi;
    if (suite.dpi != 96)
        dpi.emplace(suite.dpi, server.display_name());
    int exit_code = -1;
    const std::string output = run_to_end({ WIN32_BACKEND_TESTS, std::string("--gtest_filter=") + suite.filter }, server.display_name(), &exit_code);
    EXPECT_EQ(exit_code, 0) << output;
    // A filter that matches nothing passes too.
    EXPECT_EQ(output.find("Running 0 tests"), std::string::npos) << output;
    EXPECT_NE(output.find("[  PASSED  ]"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Suites, Win32Backend,
    testing::Values(SuiteCase { "WindowIcons", "WindowIcons.*", 96 }, SuiteCase { "WindowIconsAt150Percent", "WindowIcons.*", 144 },
        SuiteCase { "WindowIconsAt200Percent", "WindowIcons.*", 192 }, SuiteCase { "ClassIcons", "ClassIcons.*", 96 },
        SuiteCase { "ClassIconsAt150Percent", "ClassIcons.*", 144 }, SuiteCase { "ClassIconsAt200Percent", "ClassIcons.*", 192 },
        SuiteCase { "WindowStates", "States/WindowState.*", 96 }, SuiteCase { "ButtonCaptions", "Captions/ButtonCaption.*", 96 },
        SuiteCase { "LabelMargins", "LabelMargin.*", 96 }, SuiteCase { "LabelMarginsAt125Percent", "LabelMargin.*", 120 },
        SuiteCase { "Anchors", "Anchors.*", 96 }, SuiteCase { "AnchorsAt125Percent", "Anchors.*", 120 },
        SuiteCase { "WindowFrames", "Styles/WindowFrame.*", 96 },
        SuiteCase { "WindowFramesAt150Percent", "Styles/WindowFrame.*", 144 },
        SuiteCase { "CentredWindows", "Positions/CentredWindow.*", 96 }, SuiteCase { "FocusOrder", "FocusOrder.*", 96 }),
    LabelName());

}
}
