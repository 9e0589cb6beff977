// A caption shows as stored: the ampersand of '&Load' is no mark of a key, so
// the letter after it, alone or with Alt, presses nothing, as on Windows
// (tests/windows/ampersand_caption_test.cpp).
#include <string>
#include <string_view>
#include <vector>

#include "resource_fixture.h"

namespace e2e {
namespace {

class AmpersandCaption : public ProgramOnXvfb {
protected:
    AmpersandCaption()
        : ProgramOnXvfb(RESOURCE_AMPERSAND_FIXTURE)
    {
    }
};

TEST_F(AmpersandCaption, MarksNoKey)
{
    m_session.move_pointer(m_window, k_background_spot);
    const std::vector<std::vector<std::string_view>> presses { { "l" }, { "Shift_L", "l" }, { "Alt_L", "l" } };
    for (const std::vector<std::string_view>& keys : presses) {
        m_session.press_keys(keys);
        settle();
        const Image after = m_session.capture(m_window, k_client);
        std::string chord;
        for (const std::string_view key : keys)
            chord += (chord.empty() ? "" : "+") + std::string(key);
        EXPECT_TRUE(after == m_start) << chord << " changed the window: " << describe_difference(after, m_start);
    }
    // The keys reach the focused button, which Space presses.
    m_session.press_keys({ "space" });
    const Image expected = leopard();
    const auto shown = m_session.wait_for_pixels(m_window, k_picture, expected, Deadline(k_patience));
    EXPECT_TRUE(shown.matched) << "the picture area: " << describe_difference(shown.image, expected);
}

}
}
