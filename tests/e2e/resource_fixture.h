#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "program.h"
#include "tests/unit/jpeg_codec.h"
#include "x_server.h"
#include "x_session.h"

namespace e2e {

// Where the program's window and controls are, in client coordinates unless
// said otherwise.
inline constexpr Rect k_client_on_screen { 480, 218, 191, 228 };
inline constexpr Rect k_client { 0, 0, 191, 228 };
inline constexpr Rect k_button { 56, 176, 75, 25 };
inline constexpr Rect k_picture { 0, 0, 142, 128 };
inline constexpr Point k_button_centre { k_button.x + k_button.width / 2, k_button.y + k_button.height / 2 };
// Plain background: a place for the pointer that is on no control, and for the
// probe of a round trip.
inline constexpr Point k_background_spot { 170, 60 };

// A bound on waits for things that should happen at once; it only matters when
// they never do.
inline constexpr auto k_patience = 10s;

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
inline bool shows_button_alone(const Image& client)
{
    return bounding_box_of_other(client, client.at(0, 0)) == k_button;
}

// Copies `part` into `image` at `at`.
inline Image paste(Image image, const Image& part, Point at)
{
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            image.at(at.x + x, at.y + y) = part.at(x, y);
    return image;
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

    void SetUp() override
    {
        const auto window = m_session.wait_for_window(
            [&](WindowId w) { return m_session.title(w) == "Resource" && owned_by_program(w); }, Deadline(m_start_patience));
        ASSERT_TRUE(window) << "the program opened no window titled Resource; its standard error:\n"
                            << m_program.standard_error();
        m_window = *window;
        const auto drawn = m_session.wait_for_pixels(m_window, k_client, shows_button_alone, Deadline(m_start_patience));
        m_start = drawn.image;
        ASSERT_TRUE(drawn.matched) << "the window never showed its button alone; the last look found other pixels in "
                                   << bounding_box_of_other(drawn.image, drawn.image.at(0, 0));
    }

    bool owned_by_program(WindowId window) { return m_session.process_id(window) == m_program.pid(); }

    void click_button() { m_session.click(m_window, k_button_centre); }

    // Waits until the program has handled all the input sent so far.
    void settle()
    {
        ASSERT_TRUE(m_session.round_trip(m_window, k_background_spot, Deadline(k_patience)))
            << "the program did not answer a ping and repaint within " << k_patience.count() << " s";
    }

    ProgramOptions with_arguments(std::vector<std::string> arguments) const
    {
        ProgramOptions options = on_display(m_server.display_name());
        options.arguments = std::move(arguments);
        return options;
    }

    XServer m_server;
    XSession m_session { m_server.display_name() };
    Program m_program;
    Clock::duration m_start_patience = k_patience;
    WindowId m_window = 0;
    Image m_start; // the client area once first drawn
};

}
