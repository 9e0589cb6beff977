#include <cstdlib>

#include "resource_fixture.h"

namespace e2e {
namespace {

// How a user's session asks for a scale, and the factor the window must show.
struct ScaleCase {
    const char* name;
    std::vector<std::string> environment;
    std::string x_resources;
    int factor;
};

std::ostream& operator<<(std::ostream& out, const ScaleCase& c)
{
    return out << c.name;
}

// `image` with each pixel as a factor × factor block.
Image blown_up(const Image& image, int factor)
{
    Image big(image.width() * factor, image.height() * factor);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.at(x, y) = image.at(x / factor, y / factor);
    return big;
}

class ScaledWindow : public ProgramOnXvfb, public testing::WithParamInterface<ScaleCase> {
protected:
    ScaledWindow()
        : ProgramOnXvfb(RESOURCE_PROGRAM, GetParam().environment, GetParam().x_resources, layout_at(GetParam().factor))
    {
    }
};

// The fixture has already waited for the button alone at its scaled place on
// a plain background; here the rest of the window and the picture.
TEST_P(ScaledWindow, MultipliesEverySizeAndDrawsEachPixelAsABlock)
{
    const int factor = GetParam().factor;
    EXPECT_EQ(m_session.geometry(m_window), m_layout.client_on_screen);

    // The label's font grows with the rest: its ink is taller than a 12-pixel
    // font's can be and stays centred on the face.
    const Rect face = m_layout.button;
    const Rect inside { face.x + 4 * factor, face.y + 4 * factor, face.width - 8 * factor, face.height - 8 * factor };
    const auto is_ink = [](Rgb pixel) { return pixel.luminance() < 96; };
    Rect ink = bounding_box(m_start.crop(inside), is_ink);
    ink.x += inside.x;
    ink.y += inside.y;
    EXPECT_GT(ink.height, 8 * factor) << "the label's ink, at " << ink << ", is not that of a " << 12 * factor << "-pixel font";
    // Centres compared doubled, so that halves count: within two pixels a factor.
    EXPECT_LE(std::abs((2 * ink.x + ink.width) - (2 * face.x + face.width)), 4 * factor) << "the label, at " << ink;
    EXPECT_LE(std::abs((2 * ink.y + ink.height) - (2 * face.y + face.height)), 4 * factor) << "the label, at " << ink;

    click_button();
    const Image expected_picture = blown_up(leopard(), factor);
    const auto shown = m_session.wait_for_pixels(m_window, m_layout.picture, expected_picture, Deadline(k_patience));
    EXPECT_TRUE(shown.matched) << "the picture area: " << describe_difference(shown.image, expected_picture);
    settle();
    const Image expected = paste(m_start, expected_picture, { 0, 0 });
    const Image client = m_session.capture(m_window, m_layout.client);
    EXPECT_EQ(client, expected) << describe_difference(client, expected);

    m_session.request_close(m_window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program.standard_error();
}

INSTANTIATE_TEST_SUITE_P(Sessions, ScaledWindow,
    testing::Values(ScaleCase { "GdkScale2", { "GDK_SCALE=2" }, "", 2 },
        ScaleCase { "XftDpi192", { "GDK_SCALE" }, "Xft.dpi:\t192\n", 2 },
        ScaleCase { "XftDpi288", { "GDK_SCALE" }, "Xft.antialias:\t1\nXft.dpi:\t288\n", 3 },
        // Below twice the base density nothing is scaled, as in GTK.
        ScaleCase { "XftDpi144", { "GDK_SCALE" }, "Xft.dpi:\t144\n", 1 },
        // GDK_SCALE, when set, wins over the resource either way.
        ScaleCase { "GdkScale1OverXftDpi192", { "GDK_SCALE=1" }, "Xft.dpi:\t192\n", 1 },
        ScaleCase { "GdkScale2OverXftDpi96", { "GDK_SCALE=2" }, "Xft.dpi:\t96\n", 2 }),
    [](const testing::TestParamInfo<ScaleCase>& row) { return std::string(row.param.name); });

}
}
