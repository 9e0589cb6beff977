// The window's two icons: the big one, of Alt+Tab and the taskbar, is the
// system's large icon size, and the small one, of the caption, its small size.
#include <cstdint>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/form.h"
#include "platform/graphics/icon_group.h"
#include "platform/win32/form_peer.h"
#include "tests/unit/icon_fixture.h"

namespace {

constexpr int k_sizes[] = { 16, 20, 24, 32, 40, 48, 64 };

// An application icon with an image of every size the system asks for at the
// usual scales, from 100 % to 200 %, so that each icon is made from the image
// of its own size: an icon file of 32-bit images, read as the layer reads one.
TIconGroup icon_of_every_size()
{
    std::string directory { 0, 0, 1, 0, static_cast<char>(std::size(k_sizes)), 0 };
    std::string images;
    auto offset = static_cast<std::uint32_t>(6 + 16 * std::size(k_sizes));
    for (const int size : k_sizes) {
        const std::string dib = icon_dib(size, size);
        const auto length = static_cast<std::uint32_t>(dib.size());
        const char entry[16] = { static_cast<char>(size), static_cast<char>(size), 0, 0, 1, 0, 32, 0,
            static_cast<char>(length), static_cast<char>(length >> 8), static_cast<char>(length >> 16), 0,
            static_cast<char>(offset), static_cast<char>(offset >> 8), static_cast<char>(offset >> 16), 0 };
        directory.append(entry, sizeof entry);
        images += dib;
        offset += length;
    }
    return TIconGroup::Copying(directory + images);
}

// An icon's width, 0 when there is none.
int width_of(HICON icon)
{
    ICONINFO info {};
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

// The width of the icon the window has of that kind, 0 when it has none.
int icon_width(HWND window, WPARAM kind)
{
    return width_of(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind, 0)));
}

// The width of the icon the system shows of that kind: the window's own, else its class's.
int shown_icon_width(HWND window, WPARAM kind)
{
    if (const int own = icon_width(window, kind))
        return own;
    return width_of(reinterpret_cast<HICON>(GetClassLongPtrW(window, kind == ICON_BIG ? GCLP_HICON : GCLP_HICONSM)));
}

TEST(WindowIcons, TheBigIconIsTheLargeSizeAndTheSmallOneTheSmallSize)
{
    const int large = GetSystemMetrics(SM_CXICON);
    const int small_size = GetSystemMetrics(SM_CXSMICON);
    ASSERT_LT(small_size, large);
    const TIconGroup icon = icon_of_every_size();
    TForm form;
    form.SetBounds(480, 218, 191, 228);
    const auto peer = window_system::create_form_peer(form, icon);
    const HWND window = static_cast<win32::FormPeer&>(*peer).Handle();
    EXPECT_EQ(icon_width(window, ICON_BIG), large);
    EXPECT_EQ(icon_width(window, ICON_SMALL), small_size);
}

// The executable's own icon, which the window class carries: the window needs
// none of its own, and the class's big one is the large size.
TEST(ClassIcons, TheBigIconIsTheLargeSizeAndTheSmallOneTheSmallSize)
{
    // The class is registered with the first form's icons: made afresh here,
    // whatever a test before made.
    UnregisterClassW(L"ResourceForm", GetModuleHandleW(nullptr));
    const int large = GetSystemMetrics(SM_CXICON);
    const int small_size = GetSystemMetrics(SM_CXSMICON);
    ASSERT_LT(small_size, large);
    const TIconGroup icon = TIconGroup::OfExecutable("MAINICON");
    TForm form;
    form.SetBounds(480, 218, 191, 228);
    const auto peer = window_system::create_form_peer(form, icon);
    const HWND window = static_cast<win32::FormPeer&>(*peer).Handle();
    EXPECT_EQ(icon_width(window, ICON_BIG), 0) << "the window has a big icon of its own: the class's did not serve";
    EXPECT_EQ(icon_width(window, ICON_SMALL), 0) << "the window has a small icon of its own: the class's did not serve";
    EXPECT_EQ(shown_icon_width(window, ICON_BIG), large);
    EXPECT_EQ(shown_icon_width(window, ICON_SMALL), small_size);
}

}
