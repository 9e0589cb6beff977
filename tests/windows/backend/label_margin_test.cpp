// A caption too long for its button is drawn smaller, with room to spare on
// either side: its letters never touch the focus rectangle the system draws
// inside the button's frame. What the button draws is read back from it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/button.h"
#include "platform/os/windows/wide_string.h"
#include "platform/win32/handles.h"
#include "shown_form.h"

namespace {

// A control's client area as it paints it, as 32-bit pixels row by row.
struct Painted {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

Painted painted(HWND control)
{
    RECT client {};
    GetClientRect(control, &client);
    Painted result { client.right, client.bottom, {} };
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = result.width;
    info.bmiHeader.biHeight = -result.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const win32::UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const win32::MemoryDc dc;
    if (!bitmap || !dc.get() || !bits)
        return result;
    const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    result.pixels.assign(first, first + static_cast<std::ptrdiff_t>(result.width) * result.height);
    SelectObject(dc.get(), previous);
    return result;
}

// The columns, the innermost from either side, that hold anything but the
// face (the centre's colour) in the middle half of a painting's rows: the
// frame's inner edges, or the focus rectangle's where it is drawn.
std::pair<int, int> inner_edges(const Painted& painting)
{
    const std::uint32_t face = painting.pixels[(painting.height / 2) * painting.width + painting.width / 2];
    std::pair<int, int> edges { -1, painting.width };
    for (int y = painting.height / 4; y < painting.height * 3 / 4; ++y)
        for (int x = 0; x < painting.width; ++x)
            if (painting.pixels[y * painting.width + x] != face) {
                if (x < painting.width / 2)
                    edges.first = std::max(edges.first, x);
                else
                    edges.second = std::min(edges.second, x);
            }
    return edges;
}

// The leftmost and rightmost columns where two paintings of one size differ; {-1, -1} where they do not.
std::pair<int, int> differing_columns(const Painted& a, const Painted& b)
{
    std::pair<int, int> columns { -1, -1 };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.pixels[y * a.width + x] != b.pixels[y * b.width + x]) {
                columns.first = columns.first < 0 ? x : std::min(columns.first, x);
                columns.second = std::max(columns.second, x);
            }
    return columns;
}

// What a focused button draws of a caption, against its face and focus
// rectangle, and whether its font had to be made smaller.
struct Drawn {
    bool shrunk = false;
    std::pair<int, int> frame;
    std::pair<int, int> focus;
    std::pair<int, int> ink;
};

Drawn drawn_focused(const std::wstring& caption)
{
    ShownForm shown("object Form1: TForm\n  Width = 191\n  Height = 228\nend\n");
    shown.form.Hide();
    // The button with the caption, focused as the first control, and one with
    // none beside it that is not.
    for (const bool with_caption : { true, false }) {
        auto button = std::make_unique<TButton>();
        button->SetBounds(56, with_caption ? 176 : 140, 75, 25);
        button->SetCaption(with_caption ? win32::narrow(caption) : "");
        shown.form.InsertControl(std::move(button));
    }
    shown.form.Show();
    const HWND captioned = FindWindowExW(shown.window(), nullptr, L"BUTTON", nullptr);
    const HWND blank = FindWindowExW(shown.window(), captioned, L"BUTTON", nullptr);
    Drawn result;
    if (!captioned || !blank || GetFocus() != captioned) {
        ADD_FAILURE() << "the captioned button is not there or not focused";
        return result;
    }
    result.shrunk = SendMessageW(captioned, WM_GETFONT, 0, 0) != SendMessageW(blank, WM_GETFONT, 0, 0);
    // Focus cues shown, as after a key press.
    SendMessageW(captioned, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    const Painted with_caption = painted(captioned);
    SetWindowTextW(captioned, L"");
    const Painted focused_alone = painted(captioned);
    result.frame = inner_edges(painted(blank));
    result.focus = inner_edges(focused_alone);
    result.ink = differing_columns(with_caption, focused_alone);
    return result;
}

// Captions a letter longer each, from one that fits to ones that must shrink
// a little and a lot: at some length the fitted label's width comes to the
// edge of its room, where a margin too narrow would show.
TEST(LabelMargin, KeepsAShrunkCaptionClearOfTheFocusRectangle)
{
    const std::wstring letters = L"\u0417\u0430\u0433\u0440\u0443\u0437\u0438\u0442\u044cWMWMWMWMWMWMWMWMWMWMWMWM";
    int shrunk = 0;
    for (std::size_t length = 9; length <= letters.size(); ++length) {
        const std::wstring caption = letters.substr(0, length);
        SCOPED_TRACE(win32::narrow(caption));
        const Drawn drawn = drawn_focused(caption);
        if (!drawn.shrunk)
            continue;
        ++shrunk;
        ASSERT_GT(drawn.focus.first, drawn.frame.first) << "no focus rectangle inside the button's frame";
        ASSERT_LT(drawn.focus.second, drawn.frame.second) << "no focus rectangle inside the button's frame";
        ASSERT_GE(drawn.ink.first, 0) << "the button drew no caption";
        EXPECT_GT(drawn.ink.first, drawn.focus.first + 1)
            << "the caption touches the focus rectangle on the left: ink " << drawn.ink.first << " to " << drawn.ink.second
            << ", focus rectangle at " << drawn.focus.first << " and " << drawn.focus.second;
        EXPECT_LT(drawn.ink.second, drawn.focus.second - 1)
            << "the caption touches the focus rectangle on the right: ink " << drawn.ink.first << " to " << drawn.ink.second
            << ", focus rectangle at " << drawn.focus.first << " and " << drawn.focus.second;
    }
    EXPECT_GT(shrunk, 10) << "too few captions had to be made smaller";
}

}
