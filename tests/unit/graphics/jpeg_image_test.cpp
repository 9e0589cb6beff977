#include "platform/graphics/jpeg_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/exception.h"
#include "platform/graphics/jpeg_marker_walk.h"
#include "platform/resources/stream.h"
#include "tests/unit/jpeg_codec.h"
#include "tests/unit/label_name.h"
#include "tests/unit/raised_message.h"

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
        EXPECT_EQ(raised_message<Exception>([&] { load(image, bytes); }), "JPEG error");
        EXPECT_TRUE(image.Empty());
        return;
    }
    load(image, bytes);
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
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

    EXPECT_EQ(load_error(baseline, k_mib), "JPEG error") << "the bitmap alone is over the limit";
    EXPECT_EQ(load_error(progressive, 2 * k_mib), "JPEG error") << "the coefficients are over the limit";

    for (const std::string* bytes : { &baseline, &progressive }) {
        TJpegImage image;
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
    image.OnChange = [&](TObject&) { ++changes; };
    EXPECT_THROW(load(image, with_declared_size(small, 65500, 65500)), Exception);
    EXPECT_EQ(image.Width(), 37);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(small).pixels));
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

// The decoder's work over all scans is bounded: 2^22 blocks, counted from each
// scan's header before the scan is decoded (in an arithmetic-coded scan a block
// counts once more for every four coefficients of its band). Each row is a file
// at the edge: as given it is within the bound and loads, with one scan more it
// is past it and is refused. Every file holds data for a small picture only, so
// the scans past that run out of data; the count does not depend on it.
constexpr std::uint64_t k_work_bound = std::uint64_t { 1 } << 22;

struct WorkCase {
    const char* label;
    std::function<std::string()> at_the_edge;
    std::uint64_t work;      // of the file as given: at most the bound
    std::uint64_t next_scan; // of one more copy of its last scan: past the bound with it

    friend void PrintTo(const WorkCase& row, std::ostream* out) { *out << row.label; }
};

class JpegScanWork : public testing::TestWithParam<WorkCase> {};

TEST_P(JpegScanWork, LoadsWithinTheBoundAndRefusesTheScanPastIt)
{
    const WorkCase& c = GetParam();
    ASSERT_LE(c.work, k_work_bound);
    ASSERT_GT(c.work + c.next_scan, k_work_bound);
    const std::string inside = c.at_the_edge();
    TJpegImage image;
    load(image, inside);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(inside).pixels));

    // Refused, and what the image held is kept.
    int changes = 0;
    image.OnChange = [&](TObject&) { ++changes; };
    EXPECT_EQ(raised_message<Exception>([&] { load(image, with_last_scan_repeated(inside, 1)); }), "JPEG error");
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(inside).pixels));
    EXPECT_EQ(changes, 0);
}

// Gray 2048 × 2048 is 65,536 blocks; colour 4:2:0 of that size 65,536 of
// luminance and 16,384 of each chroma component.
constexpr std::uint64_t k_gray_2048 = 65'536;
constexpr std::uint64_t k_chroma_2048 = 16'384;

INSTANTIATE_TEST_SUITE_P(Cases, JpegScanWork,
    testing::Values(
        // Huffman coding: a scan is its blocks, whatever its band. libjpeg's
        // script for gray has six scans, each over the whole picture.
        WorkCase { "ProgressiveGray",
            [] { return with_last_scan_repeated(with_declared_size(encode_pattern(64, 64, 1, Encoding::progressive), 2048, 2048), 64 - 6); },
            64 * k_gray_2048, k_gray_2048 },
        // One scan for each component, the last (a chroma one) repeated.
        WorkCase { "SequentialByComponent",
            [] {
                return with_last_scan_repeated(
                    with_declared_size(encode_pattern(64, 64, 3, Encoding::baseline_by_component), 2048, 2048), 250);
            },
            k_gray_2048 + 252 * k_chroma_2048, k_chroma_2048 },
        // Arithmetic coding: the six scans' bands are 1, 5, 58, 63, 1 and 63
        // coefficients, so a block counts 2 + 3 + 16 + 17 + 2 + 17 times.
        WorkCase { "ArithmeticProgressiveGray",
            [] { return with_declared_size(encode_pattern(64, 64, 1, Encoding::arithmetic_progressive), 2048, 2048); },
            57 * k_gray_2048, 17 * k_gray_2048 }),
    LabelName());

// The edge of the bound in the size a file declares: one row of MCUs fewer
// loads, the row more is refused. An arithmetic-coded progressive gray file
// has libjpeg's six scans, whose bands of 1, 5, 58, 63, 1 and 63 coefficients
// make a block count 2 + 3 + 16 + 17 + 2 + 17 = 57 times.
struct DeclaredEdgeCase {
    const char* label;
    std::function<std::string(int width, int height)> bytes;
    int width;
    int height_inside;
    int height_past;
    std::uint64_t work_inside;
    std::uint64_t work_past;

    friend void PrintTo(const DeclaredEdgeCase& row, std::ostream* out) { *out << row.label; }
};

class JpegDeclaredWorkEdge : public testing::TestWithParam<DeclaredEdgeCase> {};

TEST_P(JpegDeclaredWorkEdge, LoadsInsideTheBoundAndRefusesTheRowPastIt)
{
    const DeclaredEdgeCase& c = GetParam();
    ASSERT_LE(c.work_inside, k_work_bound);
    ASSERT_GT(c.work_past, k_work_bound);
    const std::string inside = c.bytes(c.width, c.height_inside);
    TJpegImage image;
    load(image, inside);
    EXPECT_EQ(image.Height(), c.height_inside);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(inside).pixels));
    EXPECT_EQ(load_error(c.bytes(c.width, c.height_past)), "JPEG error");
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegDeclaredWorkEdge,
    testing::Values(
        // 256 blocks across, 287 rows of them (73,472) and 288 (73,728).
        DeclaredEdgeCase { "ArithmeticProgressiveBands",
            [](int width, int height) { return with_declared_size(encode_pattern(64, 64, 1, Encoding::arithmetic_progressive), width, height); },
            2048, 2296, 2304, std::uint64_t { 57 } * 73'472, std::uint64_t { 57 } * 73'728 }),
    LabelName());

// A file that decodes each component in one pass does work linear in its
// pixels, which the memory bound limits: however many blocks it has, the work
// bound never refuses it, though its arithmetic-coded blocks would count 17
// times each, past the bound.
struct OnePassCase {
    const char* label;
    std::function<std::string()> bytes;
    std::uint64_t work; // were it counted

    friend void PrintTo(const OnePassCase& row, std::ostream* out) { *out << row.label; }
};

class JpegOnePass : public testing::TestWithParam<OnePassCase> {};

TEST_P(JpegOnePass, IsNeverRefusedForItsWork)
{
    ASSERT_GT(GetParam().work, k_work_bound);
    const std::string bytes = GetParam().bytes();
    TJpegImage image;
    load(image, bytes);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(bytes).pixels));
}

// 4096 × 2576 in 4:2:0 is 164,864 blocks of luminance and 41,216 of each chroma component.
constexpr std::uint64_t k_blocks_4096x2576 = 164'864 + 2 * 41'216;

INSTANTIATE_TEST_SUITE_P(Cases, JpegOnePass,
    testing::Values(
        OnePassCase { "ArithmeticGray4096Square",
            [] { return with_declared_size(encode_pattern(64, 64, 1, Encoding::arithmetic), 4096, 4096); }, std::uint64_t { 17 } * 262'144 },
        OnePassCase { "ArithmeticColourOneScan",
            [] { return with_declared_size(encode_pattern(64, 64, 3, Encoding::arithmetic), 4096, 2576); }, 17 * k_blocks_4096x2576 },
        OnePassCase { "ArithmeticColourOneScanEachComponent",
            [] { return with_declared_size(encode_pattern(64, 64, 3, Encoding::arithmetic_by_component), 4096, 2576); },
            17 * k_blocks_4096x2576 }),
    LabelName());

TEST(JpegImage, ASecondPassOverAComponentCountsEveryScan)
{
    const std::string by_component = encode_pattern(64, 64, 3, Encoding::arithmetic_by_component);
    // Past the bound once its last component is decoded again: (247,296 +
    // 41,216) × 17 blocks.
    EXPECT_EQ(load_error(with_last_scan_repeated(with_declared_size(by_component, 4096, 2576), 1)), "JPEG error");
    // Within it, the same at 2048 × 2048: (98,304 + 16,384) × 17.
    const std::string within = with_last_scan_repeated(with_declared_size(by_component, 2048, 2048), 1);
    TJpegImage image;
    load(image, within);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(within).pixels));
}

// A progressive colour file of DC scans with no data: one over each component,
// then `pairs` pairs over luminance and the first chroma component by turns.
// No scan covers the component of the scan just before it, yet each from the
// fourth on covers a component again.
std::string luminance_and_chroma_by_turns(int width, int height, int pairs)
{
    const std::string encoded = with_declared_size(encode_pattern(64, 64, 3, Encoding::progressive), width, height);
    std::string bytes = encoded.substr(0, encoded.find("\xFF\xDA")); // the frame and the first scan's tables
    const std::size_t frame = bytes.find("\xFF\xC2");
    const auto dc_scan = [&](int component) {
        const char id = bytes[frame + 10 + 3 * static_cast<std::size_t>(component)];
        const char tables = component == 0 ? '\x00' : '\x10';
        return segment(0xDA, std::string { '\x01', id, tables, '\x00', '\x00', '\x00' });
    };
    std::string scans = dc_scan(0) + dc_scan(1) + dc_scan(2);
    for (int i = 0; i < pairs; ++i)
        scans += dc_scan(0) + dc_scan(1);
    return bytes + scans + "\xFF\xD9";
}

TEST(JpegImage, AComponentCoveredScansBeforeCountsAsCoveredAgain)
{
    // The scans as such are ones libjpeg decodes.
    const std::string small = luminance_and_chroma_by_turns(64, 64, 240);
    TJpegImage image;
    load(image, small);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(small).pixels));

    // At 2048 × 2048 the first three scans cover 65,536 + 2 × 16,384 blocks
    // and each pair 81,920 more: 50 pairs reach 2^22 exactly, so the scan after
    // them, the 104th, is the first past the bound.
    const std::string large = luminance_and_chroma_by_turns(2048, 2048, 240);
    const auto walked = walk_jpeg_markers(std::as_bytes(std::span(large.data(), large.size())));
    EXPECT_FALSE(walked.within_bound());
    EXPECT_EQ(walked.scans(), 104);
    EXPECT_EQ(load_error(large), "JPEG error");
}

TEST(JpegImage, LoadsACameraSizedProgressiveFile)
{
    // 24 megapixels in 4:2:0 with libjpeg's ten scans: 3.0 million blocks.
    const std::string bytes = encode_pattern(6000, 4000, 3, Encoding::progressive);
    TJpegImage image;
    load(image, bytes);
    EXPECT_TRUE(image.ProgressiveEncoding());
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(bytes).pixels));
}

// Few bytes declaring a large picture with many scans and no entropy data: each
// took seconds before the bound, and is now refused before its scans' work.
struct HostileCase {
    const char* label;
    std::function<std::string()> bytes;

    friend void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.label; }
};

class JpegHostileScans : public testing::TestWithParam<HostileCase> {};

TEST_P(JpegHostileScans, AreRefusedFromTheirMarkers)
{
    const std::string bytes = GetParam().bytes();
    EXPECT_EQ(load_error(bytes), "JPEG error");
    EXPECT_FALSE(walk_jpeg_markers(std::as_bytes(std::span(bytes.data(), bytes.size()))).within_bound())
        << "refused only once libjpeg has its whole-image buffer";
}

// The file as encoded, declared `width` × `height`, its last scan repeated up to `scans` scans.
std::string hostile(Encoding encoding, int channels, int width, int height, int scans)
{
    const std::string small = encode_pattern(64, 64, channels, encoding);
    const int encoded_scans = channels == 1 ? 6 : encoding == Encoding::baseline_by_component ? 3
                                                                                              : 10;
    return with_last_scan_repeated(with_declared_size(small, width, height), scans - encoded_scans);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegHostileScans,
    testing::Values(HostileCase { "Progressive9216Square499Scans", [] { return hostile(Encoding::progressive, 1, 9216, 9216, 499); } },
        HostileCase { "Progressive8192Square120Scans", [] { return hostile(Encoding::progressive, 1, 8192, 8192, 120); } },
        HostileCase { "Arithmetic4096Square499Scans", [] { return hostile(Encoding::arithmetic_progressive, 3, 4096, 4096, 499); } },
        HostileCase { "Sequential6400Square499OneComponentScans",
            [] { return hostile(Encoding::baseline_by_component, 3, 6400, 6400, 499); } }),
    LabelName());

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
    const ReferenceImage expected = expected_rgb(bytes, GetParam().ink != Ink::plain_cmyk);
    EXPECT_FALSE(image.Grayscale());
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
    ASSERT_FALSE(quality.pixels == fast.pixels) << "the pattern does not tell the transforms apart";

    TJpegImage image;
    EXPECT_EQ(image.Performance(), TJPEGPerformance::jpBestQuality);
    load(image, bytes);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, quality.pixels));
    image.SetPerformance(TJPEGPerformance::jpBestSpeed);
    load(image, bytes);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, fast.pixels));
}

TEST(JpegImage, ReadsArithmeticCodedFiles)
{
    for (const int channels : { 1, 3 }) {
        const std::string bytes = encode_pattern(37, 21, channels, Encoding::arithmetic);
        TJpegImage image;
        load(image, bytes);
        EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(bytes).pixels)) << channels << " channels";
    }
}

}
