#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "resource_fixture.h"

namespace e2e {
namespace {

constexpr int k_events = 1000;
constexpr int k_ping_every = 100;
// Resident memory may move by a few pages for reasons of its own; a leak of
// anything a load, a key or a resize allocates grows it past this.
constexpr long k_rss_slack_kib = 256;
// AddressSanitizer keeps freed memory in quarantine, so there resident memory
// grows anyway.
#ifdef E2E_SANITIZED
constexpr bool k_resident_memory_tells = false;
#else
constexpr bool k_resident_memory_tells = true;
#endif

constexpr unsigned k_pointer_buttons[] = { 1, 2, 3, 4, 5 }; // 4 and 5 are the wheel
constexpr std::string_view k_keys[] = { "a", "b", "c", "e", "f", "m", "n", "q", "s", "w", "x", "z", "Tab", "space",
    "Return", "KP_Enter", "Escape", "Left", "Right", "Up", "Down" };
constexpr std::string_view k_modifiers[] = { "Shift_L", "Control_L", "Alt_L" };
constexpr std::string_view k_maximised[] = { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" };

// A new seed each run, so runs cover more; E2E_STORM_SEED replays one.
std::uint32_t storm_seed()
{
    if (const char* given = std::getenv("E2E_STORM_SEED"))
        return static_cast<std::uint32_t>(std::stoul(given, nullptr, 0));
    return std::random_device {}();
}

Point origin_of(const Rect& rect)
{
    return { rect.x, rect.y };
}

// Random input of every kind the program can meet, sent to the real program.
// There is no window manager, so the storm does what one would: it resizes and
// moves the window itself, and maximising sets _NET_WM_STATE and fills the
// screen, restoring clears it and puts back the geometry from before.
class InputStorm : public ProgramOnXvfb {
protected:
    InputStorm()
        : ProgramOnXvfb(RESOURCE_PROGRAM)
    {
    }

    enum class Kind { click,
        drag,
        keys,
        resize,
        maximise_or_restore };
    static constexpr std::array k_kind_names { "click", "drag", "keys", "resize", "maximise/restore" };

    // Sends one random event; `what` says what it is before it is sent, for
    // the message should sending it fail.
    void send_random_event(std::mt19937& random, std::string& what)
    {
        std::discrete_distribution<int> kinds({ 35, 5, 35, 15, 10 });
        const auto kind = static_cast<Kind>(kinds(random));
        ++m_counts[static_cast<std::size_t>(kind)];
        std::ostringstream text;
        const auto announce = [&] { what = text.str(); };
        switch (kind) {
        case Kind::click: {
            const unsigned button = pick(random, k_pointer_buttons);
            const Point at = random_target(random);
            text << "click of button " << button << " at " << at << " (root)";
            announce();
            m_session.click(m_window, relative(at), button);
            m_last_pointer = at;
            break;
        }
        case Kind::drag: {
            const unsigned button = pick(random, k_pointer_buttons);
            const Point from = random_target(random);
            const Point to = random_target(random);
            text << "drag with button " << button << " from " << from << " to " << to << " (root)";
            announce();
            m_session.drag(m_window, relative(from), relative(to), button);
            m_last_pointer = to;
            break;
        }
        case Kind::keys: {
            std::vector<std::string_view> chord;
            for (const std::string_view modifier : k_modifiers)
                if (std::bernoulli_distribution(0.25)(random))
                    chord.push_back(modifier);
            chord.push_back(pick(random, k_keys));
            // Keyboard focus follows the pointer: most keys go to the window, the
            // others wherever the pointer is.
            const bool into_window = std::bernoulli_distribution(0.8)(random);
            const Point at = into_window ? random_point_in(random, m_geometry) : m_last_pointer;
            text << "keys";
            for (const std::string_view key : chord)
                text << " " << key;
            text << " with the pointer at " << at << " (root)";
            announce();
            move_pointer(at);
            m_session.press_keys(chord);
            break;
        }
        case Kind::resize: {
            const int shape = std::uniform_int_distribution(0, 4)(random);
            const Size size = shape == 0 ? Size { 1, 1 }
                : shape == 1             ? m_screen
                                         : Size { std::uniform_int_distribution(1, m_screen.width)(random),
                                   std::uniform_int_distribution(1, m_screen.height)(random) };
            const Rect to { std::uniform_int_distribution(0, m_screen.width - size.width)(random),
                std::uniform_int_distribution(0, m_screen.height - size.height)(random), size.width, size.height };
            text << "resize to " << to;
            announce();
            // A window manager forgets the maximised state when the user resizes.
            if (m_restore_to) {
                m_session.set_wm_state(m_window, {});
                m_restore_to.reset();
            }
            resize(to);
            break;
        }
        case Kind::maximise_or_restore:
            if (m_restore_to) {
                text << "restore to " << *m_restore_to;
                announce();
                m_session.set_wm_state(m_window, {});
                resize(*m_restore_to);
                m_restore_to.reset();
            } else {
                text << "maximise from " << m_geometry;
                announce();
                m_restore_to = m_geometry;
                m_session.set_wm_state(m_window, k_maximised);
                resize({ 0, 0, m_screen.width, m_screen.height });
            }
            break;
        }
    }

    template<typename T, std::size_t N>
    static T pick(std::mt19937& random, const T (&items)[N])
    {
        return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
    }

    static Point random_point_in(std::mt19937& random, const Rect& area)
    {
        return { std::uniform_int_distribution(area.x, area.right() - 1)(random),
            std::uniform_int_distribution(area.y, area.bottom() - 1)(random) };
    }

    // On the button, elsewhere in the window, or anywhere on the screen; always
    // on the screen, where the pointer can go. The button may lie outside a
    // window shrunk below it.
    Point random_target(std::mt19937& random)
    {
        const Rect screen { 0, 0, m_screen.width, m_screen.height };
        switch (std::uniform_int_distribution(0, 2)(random)) {
        case 0: {
            const Rect button { m_geometry.x + k_button.x, m_geometry.y + k_button.y, k_button.width,
                k_button.height };
            const Point at = random_point_in(random, button);
            return { std::min(at.x, screen.right() - 1), std::min(at.y, screen.bottom() - 1) };
        }
        case 1:
            return random_point_in(random, m_geometry);
        default:
            return random_point_in(random, screen);
        }
    }

    Point relative(Point root) const { return { root.x - m_geometry.x, root.y - m_geometry.y }; }

    void move_pointer(Point root)
    {
        m_session.move_pointer(m_window, relative(root));
        m_last_pointer = root;
    }

    void resize(const Rect& to)
    {
        m_session.move_resize(m_window, to);
        if (!m_session.wait_for_geometry(m_window, to, Deadline(k_patience)))
            throw std::runtime_error("the window did not take the geometry " + (std::ostringstream() << to).str());
        m_geometry = to;
    }

    // The first event of each kind brings in code and tables that stay (the
    // keyboard map, library pages never run before), which is no growth from
    // the storm. So one of each, none of which loads the picture, comes before
    // the reading that the storm is measured against.
    void warm_up()
    {
        const Rect full_screen { 0, 0, m_screen.width, m_screen.height };
        const Point background_on_screen { k_client_on_screen.x + k_background_spot.x,
            k_client_on_screen.y + k_background_spot.y };
        for (const unsigned button : k_pointer_buttons)
            m_session.click(m_window, k_background_spot, button);
        m_session.drag(m_window, k_button_centre, k_background_spot);
        m_last_pointer = background_on_screen;
        for (const std::string_view modifier : k_modifiers)
            for (const std::string_view key : { "a", "Tab", "Escape", "Left" }) {
                const std::string_view chord[] { modifier, key };
                m_session.press_keys(chord);
            }
        resize({ k_client_on_screen.x, k_client_on_screen.y, 1, 1 });
        m_session.set_wm_state(m_window, k_maximised);
        resize(full_screen);
        m_session.set_wm_state(m_window, {});
        resize(k_client_on_screen);
        settle();
    }

    void expect_picture_shown()
    {
        const Image expected = leopard();
        const auto shown = m_session.wait_for_pixels(m_window, k_picture, expected, Deadline(k_patience));
        ASSERT_TRUE(shown.matched) << "the picture area: " << describe_difference(shown.image, expected);
    }

    Size m_screen = m_session.screen_size();
    Rect m_geometry = k_client_on_screen;
    Point m_last_pointer = origin_of(k_client_on_screen);
    std::optional<Rect> m_restore_to;
    std::array<int, k_kind_names.size()> m_counts {};
};

TEST_F(InputStorm, LeavesTheProgramLoadingThePictureWithoutGrowingAndClosingCleanly)
{
    const std::uint32_t seed = storm_seed();
    std::cout << "input storm seed " << seed << " (replay with E2E_STORM_SEED=" << seed << ")\n"
              << std::flush;
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));

    ASSERT_NO_FATAL_FAILURE(warm_up());
    click_button();
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    settle();
    const long rss_after_first_load = m_program.resident_kib();

    std::mt19937 random(seed);
    for (int event = 1; event <= k_events; ++event) {
        std::string what;
        try {
            send_random_event(random, what);
        } catch (const std::exception& error) {
            FAIL() << "event " << event << " (" << what << "): " << error.what();
        }
        if (!m_program.running())
            FAIL() << "the program ended at event " << event << " (" << what << "); standard error:\n"
                   << m_program.standard_error();
        if (event % k_ping_every == 0) {
            ASSERT_TRUE(m_session.answers_ping(m_window, Deadline(k_patience)))
                << "no answer to the ping after event " << event << " (" << what << ")";
        }
    }
    std::cout << "events sent:";
    for (std::size_t i = 0; i < m_counts.size(); ++i)
        std::cout << " " << k_kind_names[i] << " " << m_counts[i];
    std::cout << "\n";

    // Back to the stored geometry, as a window manager restoring the window would.
    m_session.set_wm_state(m_window, {});
    ASSERT_NO_THROW(resize(k_client_on_screen));
    settle();

    // Any redraw copies the whole window from its back buffer, so pixels cannot
    // tell this load from an earlier one; a load that failed would open the
    // error dialog, and that would be a second window of the program.
    click_button();
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    settle();
    std::vector<WindowId> windows;
    for (const WindowId window : m_session.top_level_windows())
        if (owned_by_program(window))
            windows.push_back(window);
    EXPECT_EQ(windows, std::vector<WindowId> { m_window }) << "the program shows more windows than its main one";
    const Image expected = paste(m_start, leopard(), { k_picture.x, k_picture.y });
    // A key press draws the button down for a moment: wait until it is back up.
    const Image shown = m_session.wait_for_pixels(m_window, k_client, expected, Deadline(k_patience)).image;
    EXPECT_EQ(shown, expected) << "the window after the storm: " << describe_difference(shown, expected);

    const long rss_at_end = m_program.resident_kib();
    std::cout << "VmRSS after the first load: " << rss_after_first_load << " KiB, after the storm and a load: "
              << rss_at_end << " KiB\n";
    RecordProperty("rss_kib_after_first_load", std::to_string(rss_after_first_load));
    RecordProperty("rss_kib_after_storm", std::to_string(rss_at_end));
    if (k_resident_memory_tells) {
        EXPECT_LE(rss_at_end - rss_after_first_load, k_rss_slack_kib)
            << "resident memory grew from " << rss_after_first_load << " KiB to " << rss_at_end << " KiB";
    }

    m_session.request_close(m_window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program.standard_error();
}

}
}
