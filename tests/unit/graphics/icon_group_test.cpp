/*
 * Tests reading an icon file, a directory of entries followed by images, into TIconImage values.
 * Each image holds either 32-bit BGRA rows that point into the source bytes or the raw PNG bytes.
 * TIconGroup either names a group in the executable's resources and reads it only when Images is
 * called, or copies given bytes. A parameterized table checks the exact message for each refused
 * input, including the 64-image and 4 MiB limits.
 */
#include "platform/graphics/icon_group.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/resources/executable_resources.h"
#include "tests/unit/icon_fixture.h"
#include "tests/unit/label_name.h"
#include "tests/unit/raised_message.h"

namespace {

TEST(IconGroup, ReadsTheProgramsSixIcons)
{
    // This test asks for "mainicon", the next for "MainIcon" and "MAINICON", and all three must
    // find the same resource.
    const TExecutableResource* icon = find_executable_resource("ICON", "mainicon");
    ASSERT_NE(icon, nullptr);
    const std::vector<TIconImage> images = read_icon_group(icon->Bytes());
    ASSERT_EQ(images.size(), 6u);
    // Expected sizes in directory order, largest first.
    const int sizes[] = { 256, 128, 64, 48, 32, 16 };
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(images[i].width, sizes[i]);
        EXPECT_EQ(images[i].height, sizes[i]);
        // The build stores every image uncompressed, so none is inflated at start.
        EXPECT_TRUE(images[i].png.empty());
        // Four bytes per pixel and nothing for the mask, so 16 × 16 gives 1024 bytes.
        ASSERT_EQ(images[i].bgra_rows.size(), static_cast<std::size_t>(sizes[i] * sizes[i] * 4));
        // The cub's face fills the middle: opaque there, with colour.
        const std::uint32_t middle = images[i].Argb(sizes[i] / 2, sizes[i] / 2);
        EXPECT_EQ(middle >> 24, 255u);
        EXPECT_NE(middle & 0xffffffu, 0u);
    }
}

// The executable's own group is named, not read, until its images are asked for;
// one the executable lacks has none, and a copy of bytes has no name.
TEST(IconGroup, OfTheExecutableIsNamedAndReadWhenAskedFor)
{
    const TIconGroup icon = TIconGroup::OfExecutable("MainIcon");
    EXPECT_EQ(icon.ExecutableName(), "MainIcon");
    ASSERT_EQ(icon.Images().size(), 6u);
    // Equal data pointers show that both reads view the same resource bytes rather than copies.
    EXPECT_EQ(icon.Images().front().bgra_rows.data(), read_icon_group(find_executable_resource("ICON", "MAINICON")->Bytes()).front().bgra_rows.data())
        << "the images view the executable's bytes in place";

    const TIconGroup missing = TIconGroup::OfExecutable("NOSUCHICON");
    EXPECT_EQ(missing.ExecutableName(), "NOSUCHICON");
    EXPECT_TRUE(missing.Images().empty());

    // A group made from copied bytes has no executable name.
    EXPECT_TRUE(TIconGroup::Copying(tiny_icon(32)).ExecutableName().empty());
}

TEST(IconGroup, ReadsA32BitImageTopRowFirst)
{
    std::string file = tiny_icon(32);
    // The bottom row comes first in the file: make its first pixel blue, half transparent.
    file.replace(22 + 40, 4, std::string { '\xff', 0, 0, '\x80' });
    const std::vector<TIconImage> images = read_icon_group(file);
    ASSERT_EQ(images.size(), 1u);
    // Alpha 0x80 in the top byte and blue 0xff in the bottom byte, read at row 1 because rows are
    // flipped top first.
    EXPECT_EQ(images[0].Argb(0, 1), 0x800000ffu);
    // The rows are read where the file holds them.
    EXPECT_EQ(images[0].bgra_rows.data(), file.data() + 22 + 40);
}

TEST(IconGroup, ReadsUpToTheBoundsExactly)
{
    // 64 images is the most accepted. Sixteen 256 × 256 images are 16 × 262,144 = 4 MiB exactly,
    // so both files sit on the limits. A directory size of 0 reads as 256.
    const std::string many_file = icon_directory(64, 2, 2, icon_dib(2, 2));
    const std::vector<TIconImage> many = read_icon_group(many_file);
    EXPECT_EQ(many.size(), 64u);
    const std::string large_file = icon_directory(16, 0, 0, icon_dib(256, 256));
    const std::vector<TIconImage> large = read_icon_group(large_file);
    ASSERT_EQ(large.size(), 16u);
    for (const TIconImage& image : large) {
        EXPECT_EQ(image.width, 256);
        EXPECT_EQ(image.bgra_rows.size(), 256u * 256 * 4);
    }
    const std::string png_file = icon_directory(1, 0, 0, png_header(256, 256));
    const std::vector<TIconImage> png = read_icon_group(png_file);
    ASSERT_EQ(png.size(), 1u);
    // A PNG image is kept as its bytes in png, not decoded.
    EXPECT_EQ(png[0].png, png_header(256, 256));
}

// The DIB with one of its header's 32-bit fields set to `value`.
std::string with_dib_field(std::string dib, std::size_t offset, std::int32_t value)
{
    // Writes value little-endian, byte by byte, over four bytes starting at offset.
    for (std::size_t i = 0; i < 4; ++i)
        dib[offset + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
    return dib;
}

// Offsets within the BITMAPINFOHEADER of its size, height and compression fields.
constexpr std::size_t k_dib_header_size = 0;
constexpr std::size_t k_dib_height = 8;
constexpr std::size_t k_dib_compression = 16;

// The message here is the exact text expected, not a substring.
struct BadIcon {
    const char* label;
    std::string bytes;
    const char* message;

    friend void PrintTo(const BadIcon& row, std::ostream* out) { *out << row.label; }
};

class IconGroupRejects : public testing::TestWithParam<BadIcon> {};

TEST_P(IconGroupRejects, NamesWhatIsWrong)
{
    EXPECT_EQ(raised_message<Exception>([] { read_icon_group(GetParam().bytes); }), GetParam().message);
}

// Images are numbered from 1 in messages. The file type 2 is a cursor, and a count of 0 means no
// images. A DIB height must be twice the directory's (32 for 16) to count the mask. Compression 3
// is BI_BITFIELDS and 1 is run-length coding, and a 12-byte header is shorter than 40. 2000 images
// fail the count before their size is weighed. 17 images of 256 × 256 exceed 4 MiB by one image.
INSTANTIATE_TEST_SUITE_P(Cases, IconGroupRejects,
    testing::Values(
        BadIcon { "Empty", "", "Invalid icon: ends early" },
        BadIcon { "Cursor", std::string { 0, 0, 2, 0, 1, 0 }, "Invalid icon: not an icon file" },
        BadIcon { "NoImages", std::string { 0, 0, 1, 0, 0, 0 }, "Invalid icon: no images" },
        BadIcon { "CutDirectory", std::string { 0, 0, 1, 0, 1, 0, 16 }, "Invalid icon: ends early" },
        BadIcon { "ImageOutsideTheFile", tiny_icon(32, 5000), "Invalid icon: image 1 lies outside the file" },
        BadIcon { "TwentyFourBits", tiny_icon(24), "Invalid icon: only 32-bit images are read" },
        BadIcon { "NarrowerThanTheDirectorySays", icon_directory(1, 16, 16, icon_dib(15, 16)),
            "Invalid icon: image 1 is not the size the directory gives" },
        BadIcon { "LowerThanTheDirectorySays", icon_directory(1, 16, 16, icon_dib(16, 15)),
            "Invalid icon: image 1 is not the size the directory gives" },
        // The height counts the image and its mask: the image's own height alone is wrong.
        BadIcon { "HeightWithoutTheMask", icon_directory(1, 16, 16, with_dib_field(icon_dib(16, 16), k_dib_height, 16)),
            "Invalid icon: image 1 is not the size the directory gives" },
        BadIcon { "NegativeHeight", icon_directory(1, 16, 16, with_dib_field(icon_dib(16, 16), k_dib_height, -32)),
            "Invalid icon: image 1 has a negative height" },
        BadIcon { "BitFields", icon_directory(1, 16, 16, with_dib_field(icon_dib(16, 16), k_dib_compression, 3)),
            "Invalid icon: image 1 has colour masks (BI_BITFIELDS); only plain 32-bit rows are read" },
        BadIcon { "RunLengthCoded", icon_directory(1, 16, 16, with_dib_field(icon_dib(16, 16), k_dib_compression, 1)),
            "Invalid icon: image 1 is compressed; only plain 32-bit rows are read" },
        BadIcon { "CoreHeader", icon_directory(1, 16, 16, with_dib_field(icon_dib(16, 16), k_dib_header_size, 12)),
            "Invalid icon: image 1 has a header of 12 bytes, shorter than a BITMAPINFOHEADER" },
        // 42 bytes: the image's header says 40 bytes, but only 20 are there.
        BadIcon { "HeaderLargerThanTheImage", icon_directory(1, 1, 1, icon_dib(1, 1).substr(0, 20)),
            "Invalid icon: image data ends early" },
        BadIcon { "PixelsCutShort", icon_directory(1, 16, 16, icon_dib(16, 16).substr(0, 40 + 16 * 16 * 4 - 1)),
            "Invalid icon: image data ends early" },
        BadIcon { "TooManyImages", icon_directory(65, 2, 2, icon_dib(2, 2)), "Invalid icon: more than 64 images" },
        BadIcon { "TwoThousandImages", icon_directory(2000, 0, 0, icon_dib(256, 256)), "Invalid icon: more than 64 images" },
        BadIcon { "TooLargeTogether", icon_directory(17, 0, 0, icon_dib(256, 256)),
            "Invalid icon: the images are larger than 4 MiB together" },
        BadIcon { "PngOfAnotherSize", icon_directory(1, 0, 0, png_header(65535, 65535)),
            "Invalid icon: image 1 is not the size the directory gives" },
        BadIcon { "PngWithoutHeader", icon_directory(1, 0, 0, "\x89PNG\r\n\x1a\n"),
            "Invalid icon: image 1 is a PNG without a header" }),
    LabelName());

}
