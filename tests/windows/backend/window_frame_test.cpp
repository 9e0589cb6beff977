// The window's frame, place and focus order, as its form sets them, read back
// from the window system: the window's styles, its rectangle against the
// monitor's, and the focus after Show and after Tab.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/button.h"
#include "platform/form.h"
#include "platform/forms/form_reader.h"
#include "platform/forms/form_text.h"
#include "platform/win32/form_peer.h"
#include "platform/win32/scale.h"
#include "tests/unit/label_name.h"

namespace {

constexpr TBorderIcons k_all_icons = biSystemMenu | biMinimize | biMaximize;

// A form of the program's size read from `properties`, given `icons`, and shown.
struct FramedForm {
    FramedForm(const std::string& properties, TBorderIcons icons)
    {
        read_form(form,
            parse_form_text(
                "object Form1: TForm\n  Left = 480\n  Top = 218\n  Width = 191\n  Height = 228\n" + properties + "end\n"));
        form.SetBorderIcons(icons);
    }

    HWND window() const { return static_cast<win32::FormPeer*>(form.Peer())->Handle(); }

    TApplication application;
    TForm form { &application };
};

struct FrameCase {
    const char* label;
    const char* border_style;
    TBorderIcons icons;
    DWORD style;          // what the window's styles hold
    DWORD absent;         // and what they do not
    DWORD extended_style; // what its extended styles hold
    DWORD extended_absent;

    friend void PrintTo(const FrameCase& row, std::ostream* out) { *out << row.label; }
};

class WindowFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(WindowFrame, HasTheStylesOfItsBorder)
{
    const FrameCase& c = GetParam();
    FramedForm shown("  BorderStyle = " + std::string(c.border_style) + "\n", c.icons);
    shown.form.Show();
    const auto style = static_cast<DWORD>(GetWindowLongW(shown.window(), GWL_STYLE));
    const auto extended = static_cast<DWORD>(GetWindowLongW(shown.window(), GWL_EXSTYLE));
    EXPECT_EQ(style & c.style, c.style) << std::hex << style;
    EXPECT_EQ(style & c.absent, 0u) << std::hex << style;
    EXPECT_EQ(extended & c.extended_style, c.extended_style) << std::hex << extended;
    EXPECT_EQ(extended & c.extended_absent, 0u) << std::hex << extended;
    // The frame is made around the form's client size, whatever it is.
    RECT client {};
    GetClientRect(shown.window(), &client);
    const int dpi = win32::window_dpi(shown.window());
    EXPECT_EQ(client.right, MulDiv(191, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(228, dpi, 96));
}

constexpr DWORD k_boxes = WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Outside the test macro: the style macros paste their suffix, which the
// checks would otherwise find in the macro's own expansion.
const FrameCase k_frame_cases[] = {
    FrameCase { "Sizeable", "bsSizeable", k_all_icons, WS_OVERLAPPEDWINDOW, 0, 0,
        WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP },
    FrameCase { "SingleIsFixed", "bsSingle", k_all_icons, WS_CAPTION | WS_SYSMENU | k_boxes, WS_THICKFRAME, 0, 0 },
    FrameCase { "NoMaximizeBox", "bsSizeable", biSystemMenu | biMinimize,
        WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX, WS_MAXIMIZEBOX, 0, 0 },
    FrameCase { "NoSystemMenuNoBoxes", "bsSizeable", biMinimize | biMaximize, WS_CAPTION | WS_THICKFRAME,
        WS_SYSMENU | k_boxes, 0, 0 },
    FrameCase { "DialogWithHelp", "bsDialog", k_all_icons | biHelp, WS_CAPTION | WS_SYSMENU,
        WS_THICKFRAME | k_boxes, WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP, 0 },
    FrameCase { "SizeableHasNoHelpBox", "bsSizeable", k_all_icons | biHelp, WS_OVERLAPPEDWINDOW, 0, 0,
        WS_EX_CONTEXTHELP },
    FrameCase { "ToolWindow", "bsToolWindow", k_all_icons, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | k_boxes,
        WS_EX_TOOLWINDOW, 0 },
    FrameCase { "SizeToolWindow", "bsSizeToolWin", k_all_icons, WS_CAPTION | WS_THICKFRAME, k_boxes,
        WS_EX_TOOLWINDOW, 0 },
    FrameCase { "NoneHasNoFrame", "bsNone", k_all_icons, WS_POPUP, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | k_boxes,
        0, 0 },
};

INSTANTIATE_TEST_SUITE_P(Styles, WindowFrame, testing::ValuesIn(k_frame_cases), LabelName());

struct CentreCase {
    const char* label;
    const char* position;
    bool work_area; // else the whole monitor

    friend void PrintTo(const CentreCase& row, std::ostream* out) { *out << row.label; }
};

class CentredWindow : public testing::TestWithParam<CentreCase> {};

// The frame's centre on the area's, to the pixel that halving leaves.
TEST_P(CentredWindow, StandsAtTheCentreOfItsMonitor)
{
    const CentreCase& c = GetParam();
    FramedForm shown("  Position = " + std::string(c.position) + "\n", k_all_icons);
    shown.form.Show();
    RECT window {};
    ASSERT_TRUE(GetWindowRect(shown.window(), &window));
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(shown.window(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& area = c.work_area ? monitor.rcWork : monitor.rcMonitor;
    EXPECT_LE(std::abs((window.left + window.right) - (area.left + area.right)), 1)
        << window.left << ".." << window.right << " in " << area.left << ".." << area.right;
    EXPECT_LE(std::abs((window.top + window.bottom) - (area.top + area.bottom)), 1)
        << window.top << ".." << window.bottom << " in " << area.top << ".." << area.bottom;
}

INSTANTIATE_TEST_SUITE_P(Positions, CentredWindow,
    testing::Values(CentreCase { "ScreenCenter", "poScreenCenter", false },
        CentreCase { "DesktopCenter", "poDesktopCenter", true }),
    LabelName());

void add_button(TForm& form, const char* caption, int left, int tab_order)
{
    auto button = std::make_unique<TButton>();
    button->SetCaption(caption);
    button->SetBounds(left, 176, 75, 25);
    button->SetTabOrder(tab_order);
    form.InsertControl(std::move(button));
}

TEST(FocusOrder, StartsAtTheFirstInTabOrderAndTabFollowsIt)
{
    // Made One then Two, with Two first in tab order.
    FramedForm shown("", k_all_icons);
    add_button(shown.form, "One", 8, 1);
    add_button(shown.form, "Two", 108, 0);
    shown.form.Show();
    const HWND one = FindWindowExW(shown.window(), nullptr, L"BUTTON", L"One");
    const HWND two = FindWindowExW(shown.window(), nullptr, L"BUTTON", L"Two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(GetFocus(), two) << "the first in tab order has the focus";
    const auto tab = [&shown] {
        MSG message { GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {} };
        EXPECT_TRUE(IsDialogMessageW(shown.window(), &message));
    };
    tab();
    EXPECT_EQ(GetFocus(), one);
    tab();
    EXPECT_EQ(GetFocus(), two) << "Tab goes round";
}

}
