// A one-channel picture on Windows: a gray JPEG of the test's making, registered
// by a fixture program as the program registers its own, must be drawn exactly
// as an independent decode of the same bytes gives it, gray in every channel.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "program_on_wine.h"
#include "tests/unit/jpeg_codec.h"

namespace e2e::windows {
namespace {

// Odd sizes, so that no row of the picture is a whole number of words.
constexpr int k_width = 141;
constexpr int k_height = 127;

// The picture, in a file that lives as long as the test.
class PictureFile {
public:
    explicit PictureFile(std::string jpeg)
        : m_jpeg(std::move(jpeg))
        , m_path(std::filesystem::temp_directory_path() / ("resource-gray-" + std::to_string(getpid()) + ".jpg"))
    {
        std::ofstream(m_path, std::ios::binary) << m_jpeg;
    }
    ~PictureFile() { std::filesystem::remove(m_path); }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    const std::string& bytes() const { return m_jpeg; }
    // The file as a Windows program finds it: Wine's drive Z: is the root.
    std::string windows_path() const { return "Z:" + m_path.string(); }

private:
    std::string m_jpeg;
    std::filesystem::path m_path;
};

// The parameter is the whole factor of the screen's density, 96 dpi a unit.
class GrayPicture : public ProgramOnWine, public testing::WithParamInterface<int> {
protected:
    GrayPicture()
        : ProgramOnWine(RESOURCE_GRAY_FIXTURE_EXE, GetParam() * k_layer_dpi)
    {
        m_environment.push_back("RESOURCE_TEST_PICTURE=" + m_file.windows_path());
    }

    // The reference decoder's gray, each pixel a block of the layout's factor.
    Image gray_as_drawn() const
    {
        const ReferenceImage decoded = reference_decode(m_file.bytes());
        EXPECT_EQ(decoded.channels, 1);
        const int factor = m_layout.scale;
        Image drawn(decoded.width * factor, decoded.height * factor);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const std::uint8_t level = decoded.pixels[static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(decoded.width)
                    + static_cast<std::size_t>(x / factor)];
                drawn.at(x, y) = { level, level, level };
            }
        return drawn;
    }

    PictureFile m_file { encode_pattern(k_width, k_height, 1, Encoding::baseline) };
};

TEST_P(GrayPicture, IsDrawnPixelExact)
{
    const Image gray = gray_as_drawn();
    click_button();
    const auto shown = m_session.wait_for_pixels(m_window, in_frame(Rect { 0, 0, gray.width(), gray.height() }), gray, Deadline(k_patience));
    ASSERT_TRUE(shown.matched) << "the picture area: " << describe_difference(shown.image, gray);
    settle();
    const Image expected = paste(m_start, gray, { 0, 0 });
    const Image client = client_pixels();
    EXPECT_EQ(client, expected) << describe_difference(client, expected);
}

INSTANTIATE_TEST_SUITE_P(Scales, GrayPicture, testing::Values(1, 2), [](const testing::TestParamInfo<int>& scale) {
    return "Times" + std::to_string(scale.param);
});

}
}
