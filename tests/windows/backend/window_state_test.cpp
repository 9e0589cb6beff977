// A form stored as minimized or maximized is shown so by the window system.
#include <string>

#include <gtest/gtest.h>

#include "shown_form.h"
#include "tests/unit/label_name.h"

namespace {

// One row: the WindowState text the form description stores, and whether the shown window must
// then be iconic and zoomed.
struct StateCase {
    const char* label;
    const char* stored;
    bool iconic;
    bool zoomed;

    friend void PrintTo(const StateCase& row, std::ostream* out) { *out << row.label; }
};

class WindowState : public testing::TestWithParam<StateCase> {};

TEST_P(WindowState, IsShownAsStored)
{
    const StateCase& state = GetParam();
    // ShownForm's constructor reads and shows the form, so the window's state can be read straight
    // after construction.
    const ShownForm shown("object Form1: TForm\n  Left = 480\n  Top = 218\n  Width = 191\n  Height = 228\n  WindowState = "
        + std::string(state.stored) + "\nend\n");
    const HWND window = shown.window();
    EXPECT_TRUE(IsWindowVisible(window));
    // IsIconic returns a nonzero BOOL, not necessarily TRUE, so it is compared with FALSE to give
    // a bool.
    EXPECT_EQ(IsIconic(window) != FALSE, state.iconic);
    EXPECT_EQ(IsZoomed(window) != FALSE, state.zoomed);
}

// The prefix "States" is what the backend runner's filter "States/WindowState.*" selects.
INSTANTIATE_TEST_SUITE_P(States, WindowState,
    testing::Values(StateCase { "Normal", "wsNormal", false, false }, StateCase { "Minimized", "wsMinimized", true, false },
        StateCase { "Maximized", "wsMaximized", false, true }),
    LabelName());

}
