#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "address_sanitizer.h"
#include "icon_art.h"
#include "resource_fixture.h"

namespace e2e {
namespace {

class MainWindow : public ProgramOnXvfb {
protected:
    MainWindow()
        : ProgramOnXvfb(RESOURCE_PROGRAM)
    {
    }

    // The client area as it must look once the picture is loaded.
    Image with_picture() const { return paste(m_start, leopard(), { k_picture.x, k_picture.y }); }

    void expect_picture_shown()
    {
        const Image expected = leopard();
        const auto shown = m_session.wait_for_pixels(m_window, k_picture, expected, Deadline(k_patience));
        ASSERT_TRUE(shown.matched) << "the picture area: " << describe_difference(shown.image, expected);
    }
};

TEST_F(MainWindow, OpensWithTheButtonAloneInPlace)
{
    EXPECT_EQ(m_session.title(m_window), "Resource");
    EXPECT_EQ(m_session.geometry(m_window), k_client_on_screen);

    const Rgb background = m_start.at(0, 0);
    const Rect face = bounding_box_of_other(m_start, background);
    EXPECT_EQ(face, k_button) << "the pixels that differ from the background lie in " << face;
    EXPECT_EQ(bounding_box_of_other(m_start.crop({ 0, 0, k_client.width, k_button.y }), background), Rect {})
        << "something is drawn above the button";

    // The label: dark pixels well inside the face, clear of its bevelled edge
    // and of the dotted focus ring two to three pixels in, centred on the face.
    const Rect inside { k_button.x + 4, k_button.y + 4, k_button.width - 8, k_button.height - 8 };
    const Image inner = m_start.crop(inside);
    const auto is_ink = [](Rgb pixel) { return pixel.luminance() < 96; };
    const int dark = count_pixels(inner, is_ink);
    Rect ink = bounding_box(inner, is_ink);
    ink.x += inside.x;
    ink.y += inside.y;
    // Nine letters in a 12-pixel font ink well over a hundred pixels.
    EXPECT_GE(dark, 100) << "too little label ink inside the button face";
    // Ink that reaches the edge of the inner area runs into the focus ring or is cut off.
    EXPECT_TRUE(ink.x > inside.x && ink.right() < inside.right() && ink.y > inside.y && ink.bottom() < inside.bottom())
        << "the label, at " << ink << ", runs to the edge of the face's inner area " << inside;
    const auto centre_offset = [](int start, int length, int outer_start, int outer_length) {
        return std::abs((2 * start + length) - (2 * outer_start + outer_length)) / 2;
    };
    EXPECT_LE(centre_offset(ink.x, ink.width, k_button.x, k_button.width), 2) << "the label, at " << ink
                                                                              << ", is not centred across the face";
    EXPECT_LE(centre_offset(ink.y, ink.height, k_button.y, k_button.height), 2) << "the label, at " << ink
                                                                                << ", is not centred down the face";
}

TEST_F(MainWindow, ClickShowsThePictureAndMoreClicksChangeNothing)
{
    click_button();
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    settle();
    const Image expected = with_picture();
    const Image once = m_session.capture(m_window, k_client);
    EXPECT_EQ(once, expected) << "after one click: " << describe_difference(once, expected);

    for (int i = 0; i < 3; ++i)
        click_button();
    settle();
    const Image more = m_session.capture(m_window, k_client);
    EXPECT_EQ(more, expected) << "after more clicks: " << describe_difference(more, expected);
}

// The button has the focus from the start; keyboard focus follows the pointer
// here, so the pointer goes into the window first.
class KeyOnTheFocusedButton : public MainWindow, public testing::WithParamInterface<const char*> {};

TEST_P(KeyOnTheFocusedButton, ShowsThePicture)
{
    m_session.move_pointer(m_window, k_background_spot);
    m_session.press_keys({ GetParam() });
    expect_picture_shown();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyOnTheFocusedButton, testing::Values("space", "Return", "KP_Enter"),
    [](const testing::TestParamInfo<const char*>& key) { return std::string(key.param); });

TEST_F(MainWindow, PictureAndButtonStayInPlaceWhenTheWindowGrows)
{
    click_button();
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    const Image expected = with_picture();
    const Size screen = m_session.screen_size();
    const struct {
        const char* what;
        Rect geometry;
    } cases[] = {
        { "resized", { k_client_on_screen.x, k_client_on_screen.y, 400, 300 } },
        // No window manager runs, so maximising is what one would do: fill the screen.
        { "maximised", { 0, 0, screen.width, screen.height } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_session.move_resize(m_window, c.geometry);
        ASSERT_TRUE(m_session.wait_for_geometry(m_window, c.geometry, Deadline(k_patience)));
        // The area the window gained shows plain background, nothing else.
        const Rect whole { 0, 0, c.geometry.width, c.geometry.height };
        const Image grown = paste(Image(whole.width, whole.height, m_start.at(0, 0)), expected, { 0, 0 });
        const auto kept = m_session.wait_for_pixels(m_window, whole, grown, Deadline(k_patience));
        EXPECT_TRUE(kept.matched) << describe_difference(kept.image, grown);
    }
}

// Each click loads the picture anew and drops the old one, so memory must not
// grow with clicks. Clicks go in small batches, each followed by a round trip,
// so the program is never far behind when its memory is read.
TEST_F(MainWindow, MemoryStaysFlatOverManyClicks)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so resident memory grows anyway";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so resident memory grows anyway";
#endif
#endif
    constexpr int k_batch = 10;
    const auto click_times = [&](int count) {
        for (int done = 0; done < count; done += k_batch) {
            for (int i = 0; i < k_batch; ++i)
                click_button();
            settle();
        }
    };
    click_times(20);
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    const long after_20 = m_program.resident_kib();
    click_times(180);
    const long after_200 = m_program.resident_kib();
    RecordProperty("rss_kib_after_20_clicks", std::to_string(after_20));
    RecordProperty("rss_kib_after_200_clicks", std::to_string(after_200));
    std::cout << "VmRSS after 20 clicks: " << after_20 << " KiB, after 200: " << after_200 << " KiB\n";
    EXPECT_LE(after_200 - after_20, 256) << "memory grew from " << after_20 << " KiB to " << after_200 << " KiB";
    const Image shown = m_session.capture(m_window, k_client);
    const Image expected = with_picture();
    EXPECT_EQ(shown, expected) << describe_difference(shown, expected);
}

TEST_F(MainWindow, EscapeLeavesTheWindowOpen)
{
    m_session.move_pointer(m_window, k_background_spot);
    m_session.press_keys({ "Escape" });
    // The program answers the ping only after it has handled the key; had the
    // key closed the window, nothing would answer.
    settle();
    EXPECT_TRUE(m_session.viewable(m_window));
    EXPECT_TRUE(m_program.running());
}

TEST_F(MainWindow, TellsTheWindowManagerItsClassAndIcons)
{
    EXPECT_EQ(m_session.wm_class(m_window), std::make_pair(std::string("resource"), std::string("Resource")));
    // The window manager closes the window by message, and pings it to see
    // whether the program still handles its events.
    const std::vector<std::string> protocols = m_session.protocols(m_window);
    for (const char* protocol : { "WM_DELETE_WINDOW", "_NET_WM_PING" })
        EXPECT_NE(std::find(protocols.begin(), protocols.end(), protocol), protocols.end()) << protocol;
    // The icon follows the first paint; once the program has answered a ping,
    // all it sent before is on the server.
    ASSERT_TRUE(m_session.answers_ping(m_window, Deadline(k_patience)));
    const std::vector<XSession::Icon> icons = m_session.icons(m_window);
    std::vector<Size> sizes;
    for (const XSession::Icon& icon : icons) {
        sizes.push_back(icon.size);
        EXPECT_TRUE(icon.argb == icon_art(icon.size.width)) << "the " << icon.size << " icon differs from its art";
    }
    std::sort(sizes.begin(), sizes.end(), [](Size a, Size b) { return a.width < b.width; });
    const std::vector<Size> expected { { 16, 16 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 128, 128 }, { 256, 256 } };
    EXPECT_EQ(sizes, expected);
}

// twm and other window managers that read only WM_HINTS get the 48-px icon
// from there, as the conventions ask: a bitmap they draw in their own two
// colours, dark ink where the art is dark, behind a mask that shows wherever
// the art is at least half opaque.
TEST_F(MainWindow, GivesOlderWindowManagersTheIconInItsHints)
{
    ASSERT_TRUE(m_session.answers_ping(m_window, Deadline(k_patience)));
    const auto icon = m_session.hints_icon(m_window);
    ASSERT_TRUE(icon) << "WM_HINTS holds no icon pixmap";
    ASSERT_EQ(icon->size, (Size { 48, 48 }));
    ASSERT_EQ(icon->depth, 1) << "twm draws plane 1 of the pixmap, whatever its depth";
    const std::vector<std::uint32_t> art = icon_art(48);
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y) * 48 + static_cast<std::size_t>(x); };
    const auto darkness = [](std::uint32_t pixel) {
        return 1.0 - (0.299 * (pixel >> 16 & 0xff) + 0.587 * (pixel >> 8 & 0xff) + 0.114 * (pixel & 0xff)) / 255.0;
    };
    int mask_wrong = 0;
    int ink_outside = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const bool opaque = art[at(x, y)] >> 24 >= 0x80;
            mask_wrong += icon->shown[at(x, y)] != opaque ? 1 : 0;
            ink_outside += icon->set[at(x, y)] && !opaque ? 1 : 0;
        }
    EXPECT_EQ(mask_wrong, 0) << "pixels where the mask and the art's alpha disagree";
    EXPECT_EQ(ink_outside, 0) << "ink where the mask hides it";
    // Dithered, each 8 × 8 block inside the face carries about as much ink as the art is dark there.
    double worst = 0;
    int blocks = 0;
    for (int by = 0; by < 48; by += 8)
        for (int bx = 0; bx < 48; bx += 8) {
            double dark = 0;
            double ink = 0;
            bool whole = true;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    whole = whole && art[at(x, y)] >> 24 == 0xff;
                    dark += darkness(art[at(x, y)]);
                    ink += icon->set[at(x, y)] ? 1 : 0;
                }
            if (!whole)
                continue;
            ++blocks;
            worst = std::max(worst, std::abs(dark - ink) / 64);
        }
    EXPECT_GE(blocks, 9) << "the art has fewer opaque blocks than its face should fill";
    EXPECT_LE(worst, 0.15) << "a block's ink strays from the art's darkness there by " << worst;
}

class Closing : public MainWindow, public testing::WithParamInterface<int> {};

TEST_P(Closing, EndsTheProgramWithExitCodeZero)
{
    const int clicks = GetParam();
    for (int i = 0; i < clicks; ++i)
        click_button();
    if (clicks > 0) {
        ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    }
    m_session.request_close(m_window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program.standard_error();
}

INSTANTIATE_TEST_SUITE_P(AfterClicks, Closing, testing::Values(0, 1, 5),
    [](const testing::TestParamInfo<int>& row) { return std::to_string(row.param) + "Clicks"; });

// A user's `ulimit -v` of 64 MiB: the window opens, the press shows the exact
// picture and closing ends the program as usual. How long the start takes so
// limited is measured beside the benchmarks, not here.
class UnderAnAddressSpaceLimit : public ProgramOnXvfb {
protected:
    UnderAnAddressSpaceLimit()
        : ProgramOnXvfb(RESOURCE_PROGRAM, std::size_t { 64 } << 20)
    {
    }

    void SetUp() override
    {
        if (e2e::k_address_sanitizer)
            GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow";
        ProgramOnXvfb::SetUp();
    }
};

TEST_F(UnderAnAddressSpaceLimit, OpensAndThePressShowsTheExactPicture)
{
    click_button();
    const auto shown = m_session.wait_for_pixels(m_window, k_picture, leopard(), Deadline(k_patience));
    ASSERT_TRUE(shown.matched) << "the picture area: " << describe_difference(shown.image, leopard());
    settle();
    const Image expected = paste(m_start, leopard(), { k_picture.x, k_picture.y });
    const Image client = m_session.capture(m_window, k_client);
    EXPECT_EQ(client, expected) << describe_difference(client, expected);

    m_session.request_close(m_window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program.standard_error();
}

}
}
