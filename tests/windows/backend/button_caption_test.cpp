// A button's caption shows exactly as stored, as it does with FLTK: the system
// would take an ampersand for the mark of an access key, draw no ampersand and
// underline the next letter. What the button holds, drawn with the system's
// reading of that mark, must look like the caption drawn with none.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/button.h"
#include "platform/os/windows/wide_string.h"
#include "platform/win32/handles.h"
#include "shown_form.h"
#include "tests/unit/label_name.h"

namespace {

constexpr int k_width = 200;
constexpr int k_height = 40;

// The text drawn black on white in the font, as 32-bit pixels; `format` adds
// DrawText's options, DT_NOPREFIX to draw every ampersand.
std::vector<std::uint32_t> drawn(const std::wstring& text, HFONT font, UINT format)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = k_width;
    info.bmiHeader.biHeight = -k_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const win32::UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const std::unique_ptr<std::remove_pointer_t<HDC>, decltype(&DeleteDC)> dc(CreateCompatibleDC(nullptr), &DeleteDC);
    if (!bitmap || !dc || !bits)
        return {};
    const HGDIOBJ previous_bitmap = SelectObject(dc.get(), bitmap.get());
    const HGDIOBJ previous_font = SelectObject(dc.get(), font);
    RECT area { 0, 0, k_width, k_height };
    FillRect(dc.get(), &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc.get(), RGB(0, 0, 0));
    SetBkMode(dc.get(), TRANSPARENT);
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &area, DT_SINGLELINE | DT_LEFT | DT_TOP | format);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> pixels(first, first + static_cast<std::ptrdiff_t>(k_width) * k_height);
    SelectObject(dc.get(), previous_font);
    SelectObject(dc.get(), previous_bitmap);
    return pixels;
}

std::wstring window_text(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

struct CaptionCase {
    const char* label;
    const char* caption;

    friend void PrintTo(const CaptionCase& row, std::ostream* out) { *out << row.label; }
};

class ButtonCaption : public testing::TestWithParam<CaptionCase> {
protected:
    // The button's text as the system draws it, against the caption as stored.
    void expect_shown_as_stored(const char* when)
    {
        SCOPED_TRACE(when);
        const HWND button = FindWindowExW(m_shown.window(), nullptr, L"BUTTON", nullptr);
        ASSERT_TRUE(button);
        const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
        const std::vector<std::uint32_t> as_stored = drawn(win32::widen(GetParam().caption), font, DT_NOPREFIX);
        const std::vector<std::uint32_t> blank = drawn(L"", font, DT_NOPREFIX);
        ASSERT_FALSE(as_stored.empty());
        ASSERT_NE(as_stored, blank) << "the caption draws nothing to compare";
        EXPECT_TRUE(drawn(window_text(button), font, 0) == as_stored) << "the button shows other text than its caption";
    }

    ShownForm m_shown { "object Form1: TForm\n  Width = 191\n  Height = 228\nend\n" };
};

TEST_P(ButtonCaption, ShowsAsStoredWhenMadeAndWhenChanged)
{
    // Shown again with the button, so that the button is made with the caption.
    m_shown.form.Hide();
    auto made = std::make_unique<TButton>();
    TButton& button = *made;
    button.SetBounds(56, 176, 75, 25);
    button.SetCaption(GetParam().caption);
    m_shown.form.InsertControl(std::move(made));
    m_shown.form.Show();
    expect_shown_as_stored("made");

    button.SetCaption("Other");
    button.SetCaption(GetParam().caption);
    expect_shown_as_stored("changed");
}

INSTANTIATE_TEST_SUITE_P(Captions, ButtonCaption,
    testing::Values(CaptionCase { "Plain", "Загрузить" }, CaptionCase { "AccessKeyMark", "&Load" },
        CaptionCase { "Doubled", "a&&b" }, CaptionCase { "Last", "Load&" }, CaptionCase { "FltkSymbol", "@->" }),
    LabelName());

}
