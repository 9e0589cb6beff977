#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "layout.h"
#include "program.h"
#include "tests/unit/jpeg_codec.h"
#include "x_server.h"
#include "x_session.h"

namespace e2e {

// The window unscaled, as most tests see it.
inline constexpr Layout k_unscaled = layout_at(1);
inline constexpr Rect k_client_on_screen = k_unscaled.client_on_screen;
inline constexpr Rect k_client = k_unscaled.client;
inline constexpr Rect k_button = k_unscaled.button;
inline constexpr Rect k_picture = k_unscaled.picture;
inline constexpr Point k_button_centre = k_unscaled.button_centre();
inline constexpr Point k_background_spot = k_unscaled.background_spot;

// A bound on waits for things that should happen at once; it only matters when
// they never do, so it allows for a machine several times slower than ours and
// loaded beyond its cores.
inline constexpr auto k_patience = 30s;

// The picture as the reference decoder sees it.
inline Image leopard()
{
    std::ifstream file(LEOPARD_JPEG, std::ios::binary);
    const std::string jpeg { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    if (jpeg.empty())
        throw std::runtime_error("cannot read " LEOPARD_JPEG);
    const ReferenceImage decoded = reference_decode(jpeg);
    if (decoded.channels != 3)
        throw std::runtime_error(LEOPARD_JPEG " does not decode to RGB");
    return Image::from_rgb(decoded.width, decoded.height, decoded.pixels);
}

// True when the client area shows the button on a plain background and nothing else.
inline bool shows_button_alone(const Image& client, const Layout& layout = k_unscaled)
{
    return bounding_box_of_other(client, client.at(0, 0)) == layout.button;
}

// Copies `part` into `image` at `at`.
inline Image paste(Image image, const Image& part, Point at)
{
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            image.at(at.x + x, at.y + y) = part.at(x, y);
    return image;
}

// The program's main window, titled Resource, once it shows on `session`'s display.
inline std::optional<WindowId> wait_for_main_window(XSession& session, const Program& program, const Deadline& deadline)
{
    return session.wait_for_window(
        [&](WindowId w) { return session.title(w) == "Resource" && session.process_id(w) == program.pid(); }, deadline);
}

// One program on an X server of its own, with its main window found and drawn.
class ProgramOnXvfb : public testing::Test {
protected:
    explicit ProgramOnXvfb(const char* path)
        : ProgramOnXvfb(path, {}, k_patience)
    {
    }

    // `path` run with `arguments`, e.g. a tool that runs the program; slow ones
    // need more time for the window to open and be drawn.
    ProgramOnXvfb(const char* path, std::vector<std::string> arguments, Clock::duration start_patience)
        : m_program(path, with_arguments(std::move(arguments)))
        , m_start_patience(start_patience)
    {
    }

    // `path` with changes to its environment (as Program takes them) and the X
    // resources the server holds when it starts, expected to lay its window
    // out as `layout` on a screen large enough to show it whole. Text
    // properties of the root window, name and value, are set before it starts.
    ProgramOnXvfb(const char* path, std::vector<std::string> environment, const std::string& x_resources,
        const Layout& layout, const std::vector<std::pair<std::string, std::string>>& root_texts = {})
        : m_server(layout.client_on_screen.right() + k_screen_margin, layout.client_on_screen.bottom() + k_screen_margin)
        , m_program(path, prepared(std::move(environment), x_resources, root_texts))
        , m_layout(layout)
    {
    }

    // `path` within an address space of `bytes`, as `ulimit -v` leaves a program.
    ProgramOnXvfb(const char* path, std::size_t address_space_bytes)
        : m_program(path, within_address_space(address_space_bytes))
    {
    }

    void SetUp() override
    {
        const auto window = wait_for_main_window(m_session, m_program, Deadline(m_start_patience));
        ASSERT_TRUE(window) << "the program opened no window titled Resource; its standard error:\n"
                            << m_program.standard_error();
        m_window = *window;
        const auto drawn = m_session.wait_for_pixels(
            m_window, m_layout.client, [this](const Image& client) { return shows_button_alone(client, m_layout); },
            Deadline(m_start_patience));
        m_start = drawn.image;
        ASSERT_TRUE(drawn.matched) << "the window never showed its button alone; the last look found other pixels in "
                                   << bounding_box_of_other(drawn.image, drawn.image.at(0, 0));
    }

    bool owned_by_program(WindowId window) { return m_session.process_id(window) == m_program.pid(); }

    void click_button() { m_session.click(m_window, m_layout.button_centre()); }

    // Waits until the program has handled all the input sent so far.
    void settle()
    {
        ASSERT_TRUE(m_session.round_trip(m_window, m_layout.background_spot, Deadline(k_patience)))
            << "the program did not answer a ping and repaint within " << k_patience.count() << " s";
    }

    ProgramOptions with_arguments(std::vector<std::string> arguments) const
    {
        ProgramOptions options = on_display(m_server.display_name());
        options.arguments = std::move(arguments);
        return options;
    }

    ProgramOptions within_address_space(std::size_t bytes) const
    {
        ProgramOptions options = on_display(m_server.display_name());
        options.address_space_limit = bytes;
        return options;
    }

    // Runs before the program starts, which reads the resources as it connects.
    ProgramOptions prepared(std::vector<std::string> environment, const std::string& x_resources,
        const std::vector<std::pair<std::string, std::string>>& root_texts)
    {
        if (!x_resources.empty())
            m_session.set_x_resources(x_resources);
        for (const auto& [name, value] : root_texts)
            m_session.set_root_text(name, value);
        ProgramOptions options = on_display(m_server.display_name());
        options.environment = std::move(environment);
        return options;
    }

    static constexpr int k_screen_margin = 64;

    XServer m_server;
    XSession m_session { m_server.display_name() };
    Program m_program;
    Clock::duration m_start_patience = k_patience;
    Layout m_layout = k_unscaled;
    WindowId m_window = 0;
    Image m_start; // the client area once first drawn
};

}
