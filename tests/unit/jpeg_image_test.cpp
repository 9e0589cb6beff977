/*
 * Exercises loading JPEG bytes into TJpegImage through an in-memory stream and compares the result
 * with libjpeg decoding the same bytes directly. The tests cover the bounds a load enforces: the
 * declared size, a memory limit that counts the bitmap and the decoder's buffers, and the number
 * of scans. They check that a refused load raises "JPEG error" and leaves the image and its change
 * handler untouched. They also cover four-colour conversion to RGB by a stated formula, the
 * performance setting choosing the transform, and arithmetic coding.
 */
#include "platform/jpeg_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "jpeg_codec.h"
#include "label_name.h"
#include "platform/exception.h"
#include "platform/stream.h"
#include "raised_message.h"

namespace {

constexpr std::size_t k_mib = std::size_t { 1 } << 20;

void load(TJpegImage& image, std::string_view bytes)
{
    TCustomMemoryStream stream(std::as_bytes(std::span(bytes.data(), bytes.size())));
    image.LoadFromStream(stream);
}

std::optional<std::string> load_error(std::string_view bytes, std::size_t memory_limit = TJpegImage::k_default_memory_limit)
{
    TJpegImage image;
    image.SetMemoryLimit(memory_limit);
    // The message of the Exception a load raises, as raised_message reports it, with the memory
    // limit set before loading.
    return raised_message<Exception>([&] { load(image, bytes); });
}

// A header may declare any size up to 65,535 × 65,535 over a few bytes of data:
// what it declares is bounded before anything is allocated for it.
struct DeclaredCase {
    const char* label;
    std::function<std::string()> bytes;
    bool loads; // at the declared size; otherwise "JPEG error"
    int width;
    int height;

    friend void PrintTo(const DeclaredCase& row, std::ostream* out) { *out << row.label; }
};

class JpegDeclaredSize : public testing::TestWithParam<DeclaredCase> {};

TEST_P(JpegDeclaredSize, LoadsWithinTheDefaultLimitAndRefusesBeyondIt)
{
    const DeclaredCase& c = GetParam();
    const std::string bytes = c.bytes();
    TJpegImage image;
    if (!c.loads) {
        // A refused load must also leave a fresh image empty, not partly filled.
        EXPECT_EQ(raised_message<Exception>([&] { load(image, bytes); }), "JPEG error");
        EXPECT_TRUE(image.Empty());
        return;
    }
    // A load within the default limit keeps the declared size even though the scan data runs out
    // early.
    load(image, bytes);
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
    // Three bytes a pixel: 4096 × 4096 gives 50,331,648 bytes of RGB.
    EXPECT_EQ(image.Bitmap().pixels.size(), std::size_t { 3 } * static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegDeclaredSize,
    testing::Values(
        DeclaredCase { "Huge", [] { return with_declared_size(encode_pattern(64, 64, 3, Encoding::baseline), 65500, 65500); },
            false, 0, 0 },
        DeclaredCase { "SixteenThousandSquare",
            [] { return with_declared_size(encode_pattern(64, 64, 3, Encoding::baseline), 16384, 16384); }, false, 0, 0 },
        DeclaredCase { "ArithmeticProgressiveGray",
            [] { return with_declared_size(encode_pattern(16, 16, 1, Encoding::arithmetic_progressive), 27534, 65312); },
            false, 0, 0 },
        // 144 MB of pixels fit; with every coefficient kept for the later scans, they do not.
        DeclaredCase { "ProgressiveWhoseCoefficientsDoNotFit",
            [] { return with_declared_size(encode_pattern(64, 64, 3, Encoding::progressive), 8000, 6000); }, false, 0, 0 },
        DeclaredCase { "SixteenMegapixels",
            [] { return with_declared_size(encode_pattern(64, 64, 3, Encoding::baseline), 4096, 4096); }, true, 4096, 4096 },
        DeclaredCase { "ProgressiveFourMegapixels",
            [] { return with_declared_size(encode_pattern(64, 64, 3, Encoding::progressive), 2048, 2048); }, true, 2048, 2048 }),
    LabelName());

TEST(JpegImage, TheLimitCountsTheBitmapAndTheDecodersBuffers)
{
    // One megapixel of gray: 1 MiB of bitmap; a progressive file keeps 2 MiB of
    // coefficients besides.
    const std::string baseline = encode_pattern(1024, 1024, 1, Encoding::baseline);
    const std::string progressive = encode_pattern(1024, 1024, 1, Encoding::progressive);

    // 1024 × 1024 gray is exactly 1 MiB of bitmap, so any decoder buffer on top of it crosses a 1
    // MiB limit.
    EXPECT_EQ(load_error(baseline, k_mib), "JPEG error") << "the bitmap alone is over the limit";
    // 2 MiB of coefficients plus 1 MiB of bitmap exceed 2 MiB.
    EXPECT_EQ(load_error(progressive, 2 * k_mib), "JPEG error") << "the coefficients are over the limit";

    for (const std::string* bytes : { &baseline, &progressive }) {
        TJpegImage image;
        // Limits just above each need: 2 MiB for the baseline file, 4 MiB for the progressive one.
        image.SetMemoryLimit(bytes == &baseline ? 2 * k_mib : 4 * k_mib);
        load(image, *bytes);
        const ReferenceImage reference = reference_decode(*bytes);
        EXPECT_EQ(image.Width(), 1024);
        EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference.pixels));
    }
}

TEST(JpegImage, AFailedLoadKeepsWhatTheImageHeld)
{
    const std::string small = encode_pattern(37, 21, 3, Encoding::baseline);
    TJpegImage image;
    load(image, small);
    int changes = 0;
    // Installed after the first load, so only the failing load could trigger it.
    image.OnChange = [&](TObject&) { ++changes; };
    EXPECT_THROW(load(image, with_declared_size(small, 65500, 65500)), Exception);
    EXPECT_EQ(image.Width(), 37);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(small).pixels));
    // The refused file changes neither the size, the pixels nor the count of change notifications.
    EXPECT_EQ(changes, 0);
}

TEST(JpegImage, RefusesAFileOfMoreThanFiveHundredScans)
{
    const std::string progressive = encode_pattern(37, 21, 3, Encoding::progressive);
    // A real progressive file has about ten scans; libjpeg's simple script makes ten for colour.
    for (const int copies : { 50, 490 }) {
        SCOPED_TRACE(copies);
        const std::string bytes = with_last_scan_repeated(progressive, copies);
        TJpegImage image;
        load(image, bytes);
        EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(bytes).pixels));
    }
    EXPECT_EQ(load_error(with_last_scan_repeated(progressive, 491)), "JPEG error");
    EXPECT_EQ(load_error(with_last_scan_repeated(progressive, 5000)), "JPEG error");
}

// Four-colour files, converted to RGB by the stated formula: the fraction of
// white that the ink lets through times the fraction the black lets through,
// rounded to the nearest value. Adobe's files store each ink inverted (255 is
// none); plain CMYK files store it as it is (0 is none).
ReferenceImage expected_rgb(std::string_view jpeg, bool inverted)
{
    const ReferenceImage cmyk = reference_decode_cmyk(jpeg);
    ReferenceImage rgb { cmyk.width, cmyk.height, 3, {} };
    for (std::size_t i = 0; i < cmyk.pixels.size(); i += 4) {
        const auto through = [&](std::size_t channel) {
            // Example with inverted storage: cyan stored as 128 and black as 255 give 255 ×
            // 128/255 × 1 = 128; plain storage of 0 and 0 gives the full 255.
            const double stored = cmyk.pixels[i + channel] / 255.0;
            return inverted ? stored : 1.0 - stored;
        };
        for (std::size_t c = 0; c < 3; ++c)
            rgb.pixels.push_back(static_cast<std::uint8_t>(std::lround(255.0 * through(c) * through(3))));
    }
    return rgb;
}

struct InkCase {
    const char* label;
    Ink ink;
    Encoding encoding;

    friend void PrintTo(const InkCase& row, std::ostream* out) { *out << row.label; }
};

class JpegInk : public testing::TestWithParam<InkCase> {};

TEST_P(JpegInk, LoadsAsRgb)
{
    const std::string bytes = encode_ink_pattern(37, 21, GetParam().ink, GetParam().encoding);
    TJpegImage image;
    load(image, bytes);
    // Only the two variants written with the marker are read as inverted.
    const ReferenceImage expected = expected_rgb(bytes, GetParam().ink != Ink::plain_cmyk);
    EXPECT_FALSE(image.Grayscale());
    // Only the progressive case may report progressive encoding; the baseline YCCK case checks
    // that the flag is false.
    EXPECT_EQ(image.ProgressiveEncoding(), GetParam().encoding == Encoding::progressive);
    ASSERT_EQ(image.Bitmap().channels, 3);
    EXPECT_EQ(image.Width(), 37);
    EXPECT_EQ(image.Height(), 21);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, expected.pixels)) << "the pixels differ from the stated conversion";
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegInk,
    testing::Values(
        InkCase { "AdobeCmyk", Ink::adobe_cmyk, Encoding::baseline },
        InkCase { "AdobeYcck", Ink::adobe_ycck, Encoding::baseline },
        InkCase { "PlainCmyk", Ink::plain_cmyk, Encoding::baseline },
        InkCase { "ProgressiveAdobeYcck", Ink::adobe_ycck, Encoding::progressive }),
    LabelName());

TEST(JpegImage, SpeedFirstUsesTheFastTransform)
{
    const std::string bytes = encode_pattern(64, 48, 3, Encoding::baseline);
    const ReferenceImage quality = reference_decode(bytes);
    const ReferenceImage fast = reference_decode_fast(bytes);
    // Guards the test itself: if both transforms gave the same pixels, the checks below could not
    // tell which one the image used.
    ASSERT_FALSE(quality.pixels == fast.pixels) << "the pattern does not tell the transforms apart";

    TJpegImage image;
    EXPECT_EQ(image.Performance(), TJPEGPerformance::jpBestQuality);
    load(image, bytes);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, quality.pixels));
    // The setting applies to later loads, so reloading the same bytes must now match libjpeg's
    // fast integer transform.
    image.SetPerformance(TJPEGPerformance::jpBestSpeed);
    load(image, bytes);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, fast.pixels));
}

TEST(JpegImage, ReadsArithmeticCodedFiles)
{
    // Gray and colour each, compared with libjpeg's own decoding of the arithmetic-coded bytes.
    for (const int channels : { 1, 3 }) {
        const std::string bytes = encode_pattern(37, 21, channels, Encoding::arithmetic);
        TJpegImage image;
        load(image, bytes);
        EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(bytes).pixels)) << channels << " channels";
    }
}

}
