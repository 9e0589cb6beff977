/*
 * Clicks the repaint fixture three times and checks that the picture area shows the picture, then
 * an altered copy, then the picture again, and that the program exits with code zero when asked to
 * close. The altered copy comes from the same file and the reference decoder, so it has the same
 * size but different pixels.
 */
#include <fstream>
#include <iterator>

#include "fixtures/altered_picture.h"
#include "resource_fixture.h"

namespace e2e {
namespace {

// The fixture's button shows the picture and an altered copy of the same size in turn.
class Repaint : public ProgramOnXvfb {
protected:
    Repaint()
        : ProgramOnXvfb(RESOURCE_REPAINT_FIXTURE)
    {
    }

    static Image altered()
    {
        std::ifstream file(LEOPARD_JPEG, std::ios::binary);
        const std::string jpeg { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
        const ReferenceImage decoded = reference_decode(altered_picture(jpeg));
        return Image::from_rgb(decoded.width, decoded.height, decoded.pixels);
    }

    void expect_shown(const Image& expected, const char* what)
    {
        // The area is looked at again until it matches or the deadline passes; on failure, the
        // last look is described.
        const auto shown = m_session.wait_for_pixels(m_window, k_picture, expected, Deadline(k_patience));
        EXPECT_TRUE(shown.matched) << what << ": " << describe_difference(shown.image, expected);
    }
};

TEST_F(Repaint, APictureOfTheSameSizeIsPaintedAgain)
{
    const Image first = leopard();
    const Image second = altered();
    // Were the two equal, the second check would pass with no repaint at all, so the test stops
    // here.
    ASSERT_NE(first, second) << "the altered picture looks the same";

    click_button();
    expect_shown(first, "after the first click");
    click_button();
    expect_shown(second, "after the second click, the altered picture");
    click_button();
    expect_shown(first, "after the third click, the picture again");
    m_session.request_close(m_window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, ExitStatus::with_code(0));
}

}
}
