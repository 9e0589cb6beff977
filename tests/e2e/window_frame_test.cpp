// The window's frame, place, state and focus order, as its form sets them,
// read back from what the program tells the window manager and from which
// button the keyboard presses.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "resource_fixture.h"

namespace e2e {
namespace {

// WM_NORMAL_HINTS' flags, as Xutil.h has them (whose macros would clash with the test's).
constexpr long k_user_position = 1;
constexpr long k_min_size = 16;
constexpr long k_max_size = 32;

// From the Motif window manager's hints: which of the functions (item 1) or
// decorations (item 2) the frame has. A hint left out allows everything; an
// "all" bit turns the rest into the ones taken away.
enum class Motif { functions = 1,
    decorations = 2 };
constexpr unsigned long k_function_resize = 2;
constexpr unsigned long k_function_minimize = 8;
constexpr unsigned long k_function_maximize = 16;
constexpr unsigned long k_decoration_resize_handles = 4;
constexpr unsigned long k_decoration_minimize = 32;
constexpr unsigned long k_decoration_maximize = 64;

bool motif_allows(const std::vector<unsigned long>& hints, Motif item, unsigned long bit)
{
    const auto index = static_cast<std::size_t>(item);
    if (hints.size() <= index || (hints[0] & index) == 0)
        return true;
    const unsigned long value = hints[index];
    return (value & 1) != 0 ? (value & bit) == 0 : (value & bit) != 0;
}

bool has(const std::vector<std::string>& names, const char* name)
{
    return std::ranges::find(names, name) != names.end();
}

class DefaultWindow : public ProgramOnXvfb {
protected:
    DefaultWindow()
        : ProgramOnXvfb(RESOURCE_PROGRAM)
    {
    }
};

// The program's own window: sizeable, all its boxes, at its stored place, in no state.
TEST_F(DefaultWindow, IsSizeableWithEveryBoxAtItsStoredPlace)
{
    const auto hints = m_session.normal_hints(m_window);
    ASSERT_TRUE(hints);
    EXPECT_TRUE(hints->flags & k_user_position);
    EXPECT_FALSE((hints->flags & k_max_size) && hints->min == hints->max) << "the size is fixed at " << hints->min;
    const std::vector<unsigned long> motif = m_session.motif_hints(m_window);
    for (const unsigned long function : { k_function_resize, k_function_minimize, k_function_maximize })
        EXPECT_TRUE(motif_allows(motif, Motif::functions, function)) << "function " << function;
    for (const unsigned long decoration : { k_decoration_resize_handles, k_decoration_minimize, k_decoration_maximize })
        EXPECT_TRUE(motif_allows(motif, Motif::decorations, decoration)) << "decoration " << decoration;
    EXPECT_EQ(m_session.geometry(m_window), (Rect { 480, 218, 191, 228 }));
    EXPECT_TRUE(m_session.wm_state(m_window).empty());
}

class FixedCentredWindow : public ProgramOnXvfb {
protected:
    FixedCentredWindow()
        : ProgramOnXvfb(RESOURCE_FIXED_CENTRED_FIXTURE)
    {
    }
};

TEST_F(FixedCentredWindow, HasAFixedFrame)
{
    const auto hints = m_session.normal_hints(m_window);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->flags & (k_min_size | k_max_size), k_min_size | k_max_size);
    EXPECT_EQ(hints->min, (Size { 191, 228 }));
    EXPECT_EQ(hints->max, (Size { 191, 228 }));
    const std::vector<unsigned long> motif = m_session.motif_hints(m_window);
    EXPECT_FALSE(motif_allows(motif, Motif::functions, k_function_resize));
    EXPECT_FALSE(motif_allows(motif, Motif::decorations, k_decoration_resize_handles));
}

TEST_F(FixedCentredWindow, IsCentredOnTheScreen)
{
    const Size screen = m_session.screen_size();
    const Rect client = m_session.geometry(m_window);
    EXPECT_EQ(client, (Rect { (screen.width - 191) / 2, (screen.height - 228) / 2, 191, 228 }))
        << "on a screen of " << screen;
}

class MaximisedWindow : public ProgramOnXvfb {
protected:
    MaximisedWindow()
        : ProgramOnXvfb(RESOURCE_MAXIMISED_FIXTURE)
    {
    }
};

// Asked of the window manager before the window maps, as the window's state.
TEST_F(MaximisedWindow, StartsMaximised)
{
    const std::vector<std::string> state = m_session.wm_state(m_window);
    EXPECT_TRUE(has(state, "_NET_WM_STATE_MAXIMIZED_VERT") && has(state, "_NET_WM_STATE_MAXIMIZED_HORZ"))
        << state.size() << " states";
}

// A window of two buttons, One at the left and Two at the right; Two comes
// first in tab order, and the window has no maximise box.
class TabOrderWindow : public testing::Test {
protected:
    void SetUp() override
    {
        const auto window = wait_for_main_window(m_session, m_program, Deadline(k_patience));
        ASSERT_TRUE(window) << "no window titled Resource; standard error:\n"
                            << m_program.standard_error();
        m_window = *window;
        // Painted, so all that the program asked as it showed the window is done.
        ASSERT_TRUE(m_session.round_trip(m_window, k_empty_spot, Deadline(k_patience)));
    }

    // Presses the focused button with Space and says whose name the window then shows.
    std::string press_focused()
    {
        m_session.press_keys({ "space" });
        const Deadline deadline(k_patience);
        std::string title = m_session.title(m_window);
        while (title == m_last_title && !deadline.passed()) {
            std::this_thread::sleep_for(1ms);
            title = m_session.title(m_window);
        }
        m_last_title = title;
        return title;
    }

    static constexpr Point k_empty_spot { 95, 100 };

    XServer m_server;
    XSession m_session { m_server.display_name() };
    Program m_program { RESOURCE_TAB_ORDER_FIXTURE, on_display(m_server.display_name()) };
    WindowId m_window = 0;
    std::string m_last_title = "Resource";
};

TEST_F(TabOrderWindow, FocusStartsAtTheFirstInTabOrderAndTabFollowsIt)
{
    // Without a window manager the keyboard follows the pointer.
    m_session.move_pointer(m_window, k_empty_spot);
    EXPECT_EQ(press_focused(), "Button2") << "the first in tab order has the focus";
    m_session.press_keys({ "Tab" });
    EXPECT_EQ(press_focused(), "Button1");
    m_session.press_keys({ "Tab" });
    EXPECT_EQ(press_focused(), "Button2") << "Tab goes round";
}

TEST_F(TabOrderWindow, HasNoMaximiseBoxButResizes)
{
    const std::vector<unsigned long> motif = m_session.motif_hints(m_window);
    EXPECT_FALSE(motif_allows(motif, Motif::functions, k_function_maximize));
    EXPECT_FALSE(motif_allows(motif, Motif::decorations, k_decoration_maximize));
    EXPECT_TRUE(motif_allows(motif, Motif::functions, k_function_minimize));
    EXPECT_TRUE(motif_allows(motif, Motif::decorations, k_decoration_minimize));
    EXPECT_TRUE(motif_allows(motif, Motif::functions, k_function_resize));
    const auto hints = m_session.normal_hints(m_window);
    ASSERT_TRUE(hints);
    EXPECT_FALSE((hints->flags & k_max_size) && hints->min == hints->max) << "the size is fixed at " << hints->min;
}

}
}
