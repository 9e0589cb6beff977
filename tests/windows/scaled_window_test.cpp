#include "program_on_wine.h"

namespace e2e::windows {
namespace {

// On a screen of 192 dpi everything is twice as large: the fixture has found
// the client area and the button alone at twice their size and place.
class DoubledWindow : public ProgramOnWine {
protected:
    DoubledWindow()
        : ProgramOnWine(RESOURCE_EXE, 192)
    {
    }
};

TEST_F(DoubledWindow, StandsAtTwiceItsPlaceAndShowsThePictureInBlocksOfFour)
{
    EXPECT_EQ(window_place(m_server.display_name()).frame.x, 2 * 480);
    EXPECT_EQ(m_session.geometry(m_window).y, 2 * 218);
    ASSERT_NO_FATAL_FAILURE(press_and_expect_exact_picture());
}

}
}
