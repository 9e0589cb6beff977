// The window's two icons: the big one, of Alt+Tab and the taskbar, is the
// system's large icon size, and the small one, of the caption, its small size.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/form.h"
#include "platform/icon_group.h"
#include "platform/win32/form_peer.h"

namespace {

constexpr int k_sizes[] = { 16, 20, 24, 32, 40, 48, 64 };

// An application icon with an image of every size the system asks for at the
// usual scales, from 100 % to 200 %, so that each icon is made from the image
// of its own size.
class IconImages {
public:
    IconImages()
    {
        for (int size : k_sizes)
            m_rows.emplace_back(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, '\x7f');
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_images.push_back({ k_sizes[i], k_sizes[i], m_rows[i], {} });
    }

    const std::vector<TIconImage>& images() const { return m_images; }

private:
    std::vector<std::string> m_rows;
    std::vector<TIconImage> m_images;
};

// The width of the icon the window has of that kind, 0 when it has none.
int icon_width(HWND window, WPARAM kind)
{
    const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind, 0));
    ICONINFO info {};
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

TEST(WindowIcons, TheBigIconIsTheLargeSizeAndTheSmallOneTheSmallSize)
{
    const int large = GetSystemMetrics(SM_CXICON);
    const int small_size = GetSystemMetrics(SM_CXSMICON);
    ASSERT_LT(small_size, large);
    const IconImages icon;
    TForm form;
    form.SetBounds(480, 218, 191, 228);
    const auto peer = window_system::create_form_peer(form, icon.images());
    const HWND window = static_cast<win32::FormPeer&>(*peer).Handle();
    EXPECT_EQ(icon_width(window, ICON_BIG), large);
    EXPECT_EQ(icon_width(window, ICON_SMALL), small_size);
}

}
