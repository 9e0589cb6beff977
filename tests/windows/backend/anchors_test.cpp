// A window resized by its user lays the form's controls out by their anchors:
// the layer hears of the new client area (WM_SIZE), and the controls' windows
// follow their bounds.
#include <memory>

#include <gtest/gtest.h>

#include "platform/button.h"
#include "platform/win32/scale.h"
#include "shown_form.h"

namespace {

// Where the child window stands in its parent's client area.
RECT client_place(HWND child)
{
    RECT rect {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(Anchors, AButtonAnchoredRightAndBottomFollowsThatCornerWhenTheWindowIsResized)
{
    ShownForm shown("object Form1: TForm\n  Left = 480\n  Top = 218\n  Width = 191\n  Height = 228\nend\n");
    shown.form.Hide();
    auto made = std::make_unique<TButton>();
    TButton& button = *made;
    button.SetBounds(56, 176, 75, 25);
    button.SetCaption("Load");
    button.SetAnchors(akRight | akBottom);
    shown.form.InsertControl(std::move(made));
    shown.form.Show();
    const HWND window = shown.window();
    const HWND child = FindWindowExW(window, nullptr, L"BUTTON", nullptr);
    ASSERT_TRUE(child);
    const win32::Scale scale = static_cast<win32::FormPeer&>(*shown.form.Peer()).Scaling();

    RECT frame {};
    GetWindowRect(window, &frame);
    const int grown_x = scale.Layout(100);
    const int grown_y = scale.Layout(80);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + grown_x, frame.bottom - frame.top + grown_y,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));

    EXPECT_EQ(shown.form.ClientWidth(), 291);
    EXPECT_EQ(shown.form.ClientHeight(), 308);
    EXPECT_EQ(button.BoundsRect(), (TRect { 156, 256, 231, 281 }));
    const RECT expected = scale.Layout(button.BoundsRect());
    const RECT placed = client_place(child);
    EXPECT_EQ(placed.left, expected.left);
    EXPECT_EQ(placed.top, expected.top);
    EXPECT_EQ(placed.right, expected.right);
    EXPECT_EQ(placed.bottom, expected.bottom);

    // Minimised, the client area is nothing; the button stays for the window's return.
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(button.BoundsRect(), (TRect { 156, 256, 231, 281 }));
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(button.BoundsRect(), (TRect { 156, 256, 231, 281 }));
}

}
