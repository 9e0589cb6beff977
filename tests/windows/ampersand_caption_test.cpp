// A caption shows as stored: the ampersand of '&Load' is no access key, so the
// letter after it, alone or with Alt, presses nothing, as with FLTK
// (tests/e2e/ampersand_caption_test.cpp).
#include <string>
#include <string_view>
#include <vector>

#include "program_on_wine.h"

namespace e2e::windows {
namespace {

class AmpersandCaption : public ProgramOnWine {
protected:
    AmpersandCaption()
        : ProgramOnWine(RESOURCE_AMPERSAND_FIXTURE_EXE)
    {
    }
};

TEST_F(AmpersandCaption, MarksNoKey)
{
    point_into_window();
    const std::vector<std::vector<std::string_view>> presses { { "l" }, { "Shift_L", "l" }, { "Alt_L", "l" } };
    for (const std::vector<std::string_view>& keys : presses) {
        m_session.press_keys(keys);
        settle();
        const Image after = client_pixels();
        std::string chord;
        for (const std::string_view key : keys)
            chord += (chord.empty() ? "" : "+") + std::string(key);
        EXPECT_TRUE(after == m_start) << chord << " changed the window: " << describe_difference(after, m_start);
    }
    // The keys reach the focused button, which Space presses.
    m_session.press_keys({ "space" });
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
}

}
}
