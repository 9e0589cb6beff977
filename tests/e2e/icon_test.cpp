#include <algorithm>
#include <vector>

#include "icon_art.h"
#include "resource_fixture.h"

namespace e2e {
namespace {

// A program whose icon, registered in the resource list, keeps its largest
// image as PNG: the window system decodes it into the same pixels.
class PngIcon : public ProgramOnXvfb {
protected:
    PngIcon()
        : ProgramOnXvfb(RESOURCE_PNG_ICON_FIXTURE)
    {
    }
};

TEST_F(PngIcon, ReachesTheWindowManagerDecoded)
{
    ASSERT_TRUE(m_session.answers_ping(m_window, Deadline(k_patience)));
    const std::vector<XSession::Icon> icons = m_session.icons(m_window);
    ASSERT_EQ(icons.size(), 6u);
    EXPECT_EQ(icons.front().size, (Size { 256, 256 })) << "the PNG image comes first, as in the file";
    for (const XSession::Icon& icon : icons)
        EXPECT_TRUE(icon.argb == icon_art(icon.size.width)) << "the " << icon.size << " icon differs from its art";
}

}
}
