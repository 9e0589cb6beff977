#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scaled_layout.h"
#include "tests/e2e/icon_art.h"
#include "tests/e2e/layout.h"
#include "tests/e2e/resource_fixture.h"

namespace e2e::windows {

// How long a Windows program may take to start, as the build says for the
// Wine it runs under: the x64 tree's under wine64 may take a few seconds when
// the prefix is cold, the i686 tree's under the emulator about a minute.
inline constexpr auto k_start_patience = std::chrono::seconds(WINE_START_PATIENCE_SECONDS);

// The run's private prefix: the CTest fixture makes it before these tests and
// removes it after them.
inline std::vector<std::string> wine_environment()
{
    return { std::string("WINEPREFIX=") + WINE_PREFIX };
}

// A Windows program run to its end under Wine in the run's prefix, on `display`,
// with `environment` added to its own: its standard output, or a failure
// saying why there is none.
inline std::string run_to_end(const std::vector<std::string>& arguments, const std::string& display, int* exit_code = nullptr,
    const std::vector<std::string>& environment = {})
{
    ProgramOptions options = on_display(display);
    options.arguments = arguments;
    options.environment = wine_environment();
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    Program program(WINE_RUN, options);
    const auto status = program.wait_for_exit(Deadline(k_start_patience));
    if (!status) {
        ADD_FAILURE() << arguments.front() << " did not end";
        return {};
    }
    if (exit_code)
        *exit_code = status->exited ? status->code : -1;
    else if (*status != ExitStatus::with_code(0))
        ADD_FAILURE() << arguments.front() << " ended with " << *status << ":\n"
                      << program.standard_error();
    return program.standard_output();
}

// What window_probe says, line by line: the first word is the key.
inline std::multimap<std::string, std::string> probe(const std::vector<std::string>& command, const std::string& display)
{
    std::vector<std::string> arguments { WINDOW_PROBE };
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::istringstream lines(run_to_end(arguments, display));
    std::multimap<std::string, std::string> said;
    for (std::string line; std::getline(lines, line);) {
        // Wine's console writes the C runtime's text-mode line ends.
        if (line.ends_with('\r'))
            line.pop_back();
        const std::size_t space = line.find(' ');
        said.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return said;
}

// Every value window_probe gave for `key`, in order.
inline std::vector<std::string> values_of(const std::multimap<std::string, std::string>& said, const std::string& key)
{
    std::vector<std::string> values;
    for (auto [at, end] = said.equal_range(key); at != end; ++at)
        values.push_back(at->second);
    return values;
}

inline Rect parse_rect(const std::string& text)
{
    Rect rect;
    std::istringstream(text) >> rect.x >> rect.y >> rect.width >> rect.height;
    return rect;
}

// The screen's density as Wine reads it, from the prefix's registry, for as
// long as the object lives; the tests share the prefix one at a time. The
// editor runs on the test's display: the first program of a prefix's session
// starts Wine's desktop there, and one without a display would leave the
// programs after it no desktop to make windows on.
class ScreenDpi {
public:
    ScreenDpi(int dpi, std::string display)
        : m_display(std::move(display))
    {
        run_to_end({ "reg", "add", k_key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f" }, m_display);
    }
    ~ScreenDpi() { run_to_end({ "reg", "delete", k_key, "/v", "LogPixels", "/f" }, m_display); }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

private:
    std::string m_display;
    static constexpr const char* k_key = "HKCU\\Control Panel\\Desktop";
};

// The picture as the reference decoder sees it, each pixel a factor × factor block.
inline Image picture_in_blocks(int factor)
{
    const Image picture = leopard();
    Image big(picture.width() * factor, picture.height() * factor);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.at(x, y) = picture.at(x / factor, y / factor);
    return big;
}

// Where the window system put the program's window: its frame and its client
// area on the screen, as window_probe reads them.
struct WindowPlace {
    Rect frame;
    Rect client;
    std::string caption;
    std::string focus;

    // The client area in the coordinates of the frame's X window: Wine draws
    // the frame itself, inside the X window.
    Rect client_in_frame() const { return { client.x - frame.x, client.y - frame.y, client.width, client.height }; }
};

inline WindowPlace window_place(const std::string& display)
{
    const auto said = probe({ "geometry" }, display);
    const auto value = [&](const char* key) {
        const auto found = said.find(key);
        return found == said.end() ? std::string() : found->second;
    };
    return { parse_rect(value("frame")), parse_rect(value("client")), value("caption"), value("focus") };
}

// One Windows program under Wine on an X server of its own,
// its main window found and drawn with the button alone. Positions go in the
// client area's coordinates unless said otherwise; the layout is the Linux
// one in the client area, at the screen's density (scaled_layout.h).
class ProgramOnWine : public testing::Test {
protected:
    // At another density than 96 dpi the screen's is set before the program starts.
    explicit ProgramOnWine(const char* exe, int dpi = k_layer_dpi)
        : m_server(1600, 1200)
        , m_exe(exe)
        , m_layout(layout_at_dpi(dpi))
    {
        if (dpi != k_layer_dpi)
            m_dpi.emplace(dpi, m_server.display_name());
    }

    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(m_exe)) << m_exe << " is missing: build the Windows trees first (make windows)";
        const Clock::time_point started = Clock::now();
        ProgramOptions options = on_display(m_server.display_name());
        options.arguments = { m_exe };
        options.environment = m_environment;
        m_program.emplace(WINE_RUN, options);
        const auto window = m_session.wait_for_window([&](WindowId w) { return m_session.title(w) == "Resource"; }, Deadline(k_start_patience));
        ASSERT_TRUE(window) << "no window titled Resource appeared; standard error:\n"
                            << m_program->standard_error();
        m_window = *window;
        m_place = window_place(m_server.display_name());
        m_client = m_place.client_in_frame();
        ASSERT_EQ(m_client.width, m_layout.client.width) << "the client area's width";
        ASSERT_EQ(m_client.height, m_layout.client.height) << "the client area's height";
        const auto drawn = m_session.wait_for_pixels(
            m_window, m_client, [this](const Image& client) { return shows_button_alone(client, m_layout); }, Deadline(k_start_patience));
        m_start = drawn.image;
        ASSERT_TRUE(drawn.matched) << "the window never showed its button alone; the last look found other pixels in "
                                   << bounding_box_of_other(drawn.image, drawn.image.at(0, 0));
        const auto start_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        RecordProperty("start_to_drawn_ms", std::to_string(start_ms));
    }

    // A rectangle of the client area in the X window's coordinates.
    Rect in_frame(Rect client_area) const { return { client_area.x + m_client.x, client_area.y + m_client.y, client_area.width, client_area.height }; }
    Point in_frame(Point client_point) const { return { client_point.x + m_client.x, client_point.y + m_client.y }; }

    Image client_pixels() { return m_session.capture(m_window, m_client); }

    void click_button() { m_session.click(m_window, in_frame(m_layout.button_centre())); }

    // Keyboard focus follows the pointer on an X server with no window manager.
    void point_into_window() { m_session.move_pointer(m_window, in_frame(m_layout.background_spot)); }

    // Waits until the program has handled all the input sent so far.
    void settle()
    {
        ASSERT_TRUE(m_session.round_trip(m_window, in_frame(m_layout.background_spot), Deadline(k_patience)))
            << "the program did not answer a ping and repaint";
    }

    Image picture_as_drawn() const { return picture_in_blocks(m_layout.scale); }

    // The client area as it must look once the picture is loaded.
    Image with_picture() const { return paste(m_start, picture_as_drawn(), { 0, 0 }); }

    void expect_picture_shown()
    {
        const Image expected = picture_as_drawn();
        const Rect area = in_frame(Rect { 0, 0, expected.width(), expected.height() });
        const auto shown = m_session.wait_for_pixels(m_window, area, expected, Deadline(k_patience));
        ASSERT_TRUE(shown.matched) << "the picture area: " << describe_difference(shown.image, expected);
    }

    // The window's icons as Wine hands them to X: of these sizes, narrowest
    // first, each MAINICON's image of its size.
    void expect_icons_are_the_art(const std::vector<Size>& sizes)
    {
        std::vector<Size> seen;
        for (const XSession::Icon& icon : m_session.icons(m_window)) {
            seen.push_back(icon.size);
            EXPECT_TRUE(icon.argb == icon_art(icon.size.width)) << "the " << icon.size << " icon differs from its art";
        }
        std::sort(seen.begin(), seen.end(), [](Size a, Size b) { return a.width < b.width; });
        EXPECT_EQ(seen, sizes);
    }

    // A click on the button, then the whole client area once the program is
    // quiet: the window as it started with the picture at its top-left.
    void press_and_expect_exact_picture()
    {
        click_button();
        ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
        ASSERT_NO_FATAL_FAILURE(settle());
        const Image expected = with_picture();
        const Image shown = client_pixels();
        EXPECT_EQ(shown, expected) << describe_difference(shown, expected);
    }

    XServer m_server;
    XSession m_session { m_server.display_name() };
    std::optional<ScreenDpi> m_dpi;
    std::string m_exe;
    // The program's environment: the run's prefix, and what a fixture adds.
    std::vector<std::string> m_environment = wine_environment();
    Layout m_layout;
    std::optional<Program> m_program;
    WindowId m_window = 0;
    WindowPlace m_place;
    Rect m_client;
    Image m_start;
};

}
