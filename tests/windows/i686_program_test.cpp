#include "program_on_wine.h"

namespace e2e::windows {
namespace {

// The 32-bit program that ships, under 32-bit Wine, which runs only under an
// emulator here: each start takes about a minute, so one start sees it all,
// from the window to its end. Here the i686 build of libjpeg-turbo's SIMD
// code, the stdcall window procedures and 32-bit pointers meet.
class ProgramThatShips : public ProgramOnWine {
protected:
    ProgramThatShips()
        : ProgramOnWine(RESOURCE_EXE)
    {
    }
};

TEST_F(ProgramThatShips, ShowsItsWindowTakesSpaceDrawsTheExactPictureAndEndsWithCodeZeroWhenClosed)
{
    // The set-up has seen the client area with the button alone on the
    // background: nothing is drawn before the press.
    EXPECT_EQ(m_session.title(m_window), "Resource");
    EXPECT_EQ(m_place.caption, "Resource");
    EXPECT_EQ(m_session.geometry(m_window), (Rect { 480, 218, m_place.frame.width, m_place.frame.height }));
    EXPECT_EQ(m_place.focus, "Button Загрузить") << "the button has not the focus at start";
    expect_icons_are_the_art({ { 16, 16 }, { 32, 32 } });

    point_into_window();
    m_session.press_keys({ "space" });
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    settle();
    const Image expected = with_picture();
    const Image shown = client_pixels();
    EXPECT_EQ(shown, expected) << "after Space: " << describe_difference(shown, expected);

    m_session.request_close(m_window);
    const auto status = m_program->wait_for_exit(Deadline(k_start_patience));
    ASSERT_TRUE(status) << "the program still runs after its window was closed";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program->standard_error();
}

}
}
