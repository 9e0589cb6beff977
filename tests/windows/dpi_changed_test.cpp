#include <cstdlib>
#include <vector>

#include "window_layout.h"

namespace e2e::windows {
namespace {

class DpiChanged : public ProgramOnWine {
protected:
    DpiChanged()
        : ProgramOnWine(RESOURCE_EXE)
    {
    }

    // Where the client area shows anything but background, the picture left out.
    static Rect other_than_picture(Image client, const Layout& layout)
    {
        const Rgb background = client.at(client.width() - 1, 0);
        for (int y = 0; y < layout.picture.height; ++y)
            for (int x = 0; x < layout.picture.width; ++x)
                client.at(x, y) = background;
        return bounding_box_of_other(client, background);
    }
};

// The window started at 96 dpi is moved, as the system moves it, to a monitor
// of 192 dpi and back: each time it takes the frame suggested and lays itself
// out at the new density, its font and icons made again for it.
TEST_F(DpiChanged, LaysTheWindowOutAtTheNewDensityInTheSuggestedFrame)
{
    click_button();
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    settle();
    const Image at_96 = with_picture();
    const SeenLayout before = seen_layout({}, m_server.display_name());
    const int margin_96 = k_face_margin;
    const Rect ink_96 = label_ink(at_96, m_layout.button, margin_96);

    // The frame's edges as Wine draws them at any density, around a client area of twice the size.
    const Layout doubled = layout_at_dpi(192);
    const Rect suggested { 300, 120, doubled.client.width + before.frame.width - before.client.width,
        doubled.client.height + before.frame.height - before.client.height };
    const SeenLayout after = seen_layout(dpi_changed(192, suggested), m_server.display_name());
    EXPECT_EQ(after.frame, suggested);
    EXPECT_EQ(after.client.width, doubled.client.width);
    EXPECT_EQ(after.client.height, doubled.client.height);
    EXPECT_EQ(after.child("Button"), doubled.button);
    EXPECT_EQ(after.child("ResourceImage"), image_bounds_at_dpi(192));

    ASSERT_TRUE(m_session.wait_for_geometry(m_window, suggested, Deadline(k_patience)));
    const Rect client { m_client.x, m_client.y, doubled.client.width, doubled.client.height };
    const Image blocks = picture_in_blocks(2);
    const auto repainted = m_session.wait_for_pixels(
        m_window, client, [&](const Image& shown) { return shown.crop(doubled.picture) == blocks; }, Deadline(k_patience));
    ASSERT_TRUE(repainted.matched) << "the picture is not in 2 × 2 blocks: "
                                   << describe_difference(repainted.image.crop(doubled.picture), blocks);
    EXPECT_EQ(other_than_picture(repainted.image, doubled), doubled.button) << "the button is not alone at its 2 × bounds";
    // The font made again at twice the size: the label's ink twice as tall.
    const int margin_192 = at_dpi(k_face_margin, 192);
    const Rect ink_192 = label_ink(repainted.image, doubled.button, margin_192);
    expect_label_inside(ink_192, doubled.button, margin_192);
    EXPECT_LE(std::abs(ink_192.height - 2 * ink_96.height), 2) << ink_192 << " at 192 dpi, " << ink_96 << " at 96";
    expect_icons_are_the_art({ { 32, 32 }, { 64, 64 } });

    // Back on a monitor of 96 dpi, in the frame it had: as it was.
    const SeenLayout back = seen_layout(dpi_changed(96, before.frame), m_server.display_name());
    EXPECT_EQ(back.frame, before.frame);
    EXPECT_EQ(back.client, before.client);
    EXPECT_EQ(back.child("Button"), m_layout.button);
    EXPECT_EQ(back.child("ResourceImage"), image_bounds_at_dpi(96));
    ASSERT_TRUE(m_session.wait_for_geometry(m_window, before.frame, Deadline(k_patience)));
    const auto restored = m_session.wait_for_pixels(m_window, m_client, at_96, Deadline(k_patience));
    EXPECT_TRUE(restored.matched) << describe_difference(restored.image, at_96);
    expect_icons_are_the_art({ { 16, 16 }, { 32, 32 } });
}

}
}
