#include <initializer_list>
#include <string_view>
#include <vector>

#include "program_on_wine.h"

namespace e2e::windows {
namespace {

class MainWindow : public ProgramOnWine {
protected:
    MainWindow()
        : ProgramOnWine(RESOURCE_EXE)
    {
    }
};

TEST_F(MainWindow, StandsInPlaceWithItsCaptionIconsAndTheButtonFocused)
{
    EXPECT_EQ(m_session.title(m_window), "Resource");
    EXPECT_EQ(m_place.caption, "Resource");
    // The frame's top-left is the form's Left and Top; the X window is the frame.
    EXPECT_EQ(m_session.geometry(m_window), (Rect { 480, 218, m_place.frame.width, m_place.frame.height }));
    EXPECT_EQ(m_place.frame, m_session.geometry(m_window));
    // The client area lies inside the frame, below the caption, with borders alike left, right and below.
    const int border = m_client.x;
    EXPECT_GT(border, 0);
    EXPECT_GT(m_client.y, border) << "no caption above the client area";
    EXPECT_EQ(m_place.frame.width - m_client.right(), border);
    EXPECT_EQ(m_place.frame.height - m_client.bottom(), border);
    EXPECT_EQ(m_place.focus, "Button Загрузить") << "the button has not the focus at start";

    // The label in the system's font: dark pixels inside the face, centred on it.
    const Rect inside { k_button.x + 4, k_button.y + 4, k_button.width - 8, k_button.height - 8 };
    const auto is_ink = [](Rgb pixel) { return pixel.luminance() < 96; };
    const Image inner = m_start.crop(inside);
    EXPECT_GE(count_pixels(inner, is_ink), 100) << "too little label ink inside the button face";
    const Rect ink = bounding_box(inner, is_ink);
    EXPECT_LE(std::abs((2 * ink.x + ink.width) - inside.width), 4) << "the label is not centred across the face";

    // Wine hands the window's big and small icons to X: MAINICON's 32 and 16 pixel images.
    expect_icons_are_the_art({ { 16, 16 }, { 32, 32 } });
}

TEST_F(MainWindow, PressShowsTheExactPictureAndTwentyMoreChangeNothing)
{
    // The themed button fades from one look to the next for a while after a
    // press: the whole client area, the button too, must come back to the look
    // expected once the fade is over, however long the load makes it.
    const auto settled = [this](const Image& expected) {
        settle();
        return m_session.wait_for_pixels(m_window, m_client, expected, Deadline(k_patience));
    };
    click_button();
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    const Image expected = with_picture();
    const auto once = settled(expected);
    EXPECT_TRUE(once.matched) << "after one press: " << describe_difference(once.image, expected);

    for (int i = 0; i < 20; ++i)
        click_button();
    const auto more = settled(expected);
    EXPECT_TRUE(more.matched) << "after 20 more presses: " << describe_difference(more.image, expected);
    EXPECT_TRUE(m_program->running());
}

// Keys tapped one after another: the focused button takes Space and Enter,
// and Tab, with no other control to go to, leaves the focus on it.
class KeysOnTheButton : public MainWindow, public testing::WithParamInterface<std::vector<std::string_view>> {};

TEST_P(KeysOnTheButton, PressIt)
{
    point_into_window();
    for (std::string_view key : GetParam())
        m_session.press_keys({ key });
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    EXPECT_EQ(window_place(m_server.display_name()).focus, "Button Загрузить");
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysOnTheButton,
    testing::Values(std::vector<std::string_view> { "space" }, std::vector<std::string_view> { "Return" },
        std::vector<std::string_view> { "Tab", "space" }, std::vector<std::string_view> { "Tab", "Tab", "Return" }),
    [](const testing::TestParamInfo<std::vector<std::string_view>>& keys) {
        std::string name;
        for (std::string_view key : keys.param)
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(key.front()))) + std::string(key.substr(1));
        return name;
    });

TEST_F(MainWindow, EscapeChangesNothing)
{
    point_into_window();
    m_session.press_keys({ "Escape" });
    settle();
    EXPECT_TRUE(m_program->running());
    EXPECT_TRUE(m_session.viewable(m_window));
    const Image after = client_pixels();
    EXPECT_EQ(after, m_start) << describe_difference(after, m_start);
}

// The user drags the frame larger: the picture and the button stay where they
// were, and the new area is plain background.
TEST_F(MainWindow, ResizingMovesNothing)
{
    click_button();
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    const Image expected = with_picture();
    const Size frame_sizes[] = { { 420, 330 }, { m_place.frame.width + 1, m_place.frame.height + 1 } };
    for (const Size frame : frame_sizes) {
        SCOPED_TRACE(frame);
        probe({ "resize", std::to_string(frame.width), std::to_string(frame.height) }, m_server.display_name());
        const Rect geometry { m_place.frame.x, m_place.frame.y, frame.width, frame.height };
        ASSERT_TRUE(m_session.wait_for_geometry(m_window, geometry, Deadline(k_patience)));
        const Rect client { m_client.x, m_client.y, frame.width - m_place.frame.width + m_client.width,
            frame.height - m_place.frame.height + m_client.height };
        const Image grown = paste(Image(client.width, client.height, m_start.at(0, 0)), expected, { 0, 0 });
        const auto kept = m_session.wait_for_pixels(m_window, client, grown, Deadline(k_patience));
        EXPECT_TRUE(kept.matched) << describe_difference(kept.image, grown);
    }
}

TEST_F(MainWindow, ClosingEndsTheProgramWithExitCodeZero)
{
    click_button();
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    m_session.request_close(m_window);
    const auto status = m_program->wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after its window was closed";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program->standard_error();
}

}
}
