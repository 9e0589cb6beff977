#include "platform/graphics/jpeg_marker_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/resources/stream.h"
#include "tests/unit/jpeg_codec.h"
#include "tests/unit/label_name.h"
#include "tests/unit/raised_message.h"

namespace {

using namespace std::string_literals;

JpegScanWork walk(std::string_view bytes)
{
    return walk_jpeg_markers(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// libjpeg's own scans, counted as the bound counts them.
JpegScanWork counted(const std::vector<ScanSetUp>& scans, std::size_t first_scans = SIZE_MAX)
{
    JpegScanWork work;
    for (std::size_t i = 0; i < scans.size() && i < first_scans; ++i)
        work.add_scan(scans[i].blocks, scans[i].band, scans[i].arithmetic, scans[i].components);
    return work;
}

struct FileCase {
    const char* label;
    std::function<std::string()> bytes;

    friend void PrintTo(const FileCase& row, std::ostream* out) { *out << row.label; }
};

class JpegMarkerWalk : public testing::TestWithParam<FileCase> {};

// Every scan's blocks as libjpeg sets the scan up, for frames whose sizes are
// no multiple of their MCUs and whose components are sampled unevenly.
TEST_P(JpegMarkerWalk, CountsEachScanAsLibjpegSetsItUp)
{
    const std::string bytes = GetParam().bytes();
    const std::vector<ScanSetUp> scans = libjpeg_scans(bytes);
    // The walk ends at the first scan that takes the count past the bound.
    std::size_t walked_scans = 1;
    while (walked_scans < scans.size() && counted(scans, walked_scans).within_bound())
        ++walked_scans;
    const JpegScanWork expected = counted(scans, walked_scans);
    const JpegScanWork walked = walk(bytes);
    EXPECT_EQ(walked.scans(), expected.scans());
    EXPECT_EQ(walked.blocks(), expected.blocks());
    EXPECT_EQ(walked.within_bound(), expected.within_bound());
}

std::vector<Sampling> sampled_420()
{
    return { { 2, 2 }, { 1, 1 }, { 1, 1 } };
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegMarkerWalk,
    testing::Values(
        FileCase { "BaselineColour420", [] { return encode_sampled_pattern(37, 21, sampled_420(), Encoding::baseline); } },
        FileCase { "ProgressiveGray", [] { return encode_sampled_pattern(37, 21, { { 1, 1 } }, Encoding::progressive); } },
        FileCase { "ProgressiveColour422",
            [] { return encode_sampled_pattern(45, 29, { { 2, 1 }, { 1, 1 }, { 1, 1 } }, Encoding::progressive); } },
        FileCase { "ProgressiveColourUnevenlySampled",
            [] { return encode_sampled_pattern(53, 19, { { 3, 1 }, { 1, 2 }, { 1, 1 } }, Encoding::progressive); } },
        FileCase { "ArithmeticProgressiveColour", [] { return encode_sampled_pattern(37, 21, sampled_420(), Encoding::arithmetic_progressive); } },
        FileCase { "ArithmeticByComponent", [] { return encode_sampled_pattern(37, 21, sampled_420(), Encoding::arithmetic_by_component); } },
        FileCase { "SequentialByComponentRepeated",
            [] { return with_last_scan_repeated(encode_sampled_pattern(37, 21, sampled_420(), Encoding::baseline_by_component), 5); } },
        FileCase { "ProgressiveWithRestarts", [] { return encode_sampled_pattern(64, 48, sampled_420(), Encoding::progressive, 1); } },
        FileCase { "DeclaredLarger",
            [] { return with_declared_size(encode_sampled_pattern(64, 64, sampled_420(), Encoding::progressive), 3001, 2001); } },
        FileCase { "PastTheBound",
            [] { return with_last_scan_repeated(with_declared_size(encode_pattern(64, 64, 1, Encoding::progressive), 2048, 2048), 60); } }),
    LabelName());

// Markers that lie, in a progressive gray file with a restart marker after
// every block and its last scan repeated up to twenty scans. The walk never
// counts a scan libjpeg does not decode; it counts every one libjpeg decodes,
// except past a marker whose fate it cannot tell, where it stops.
constexpr std::size_t k_scans = 20;

std::string progressive_with_restarts(int width, int height, int scans)
{
    return with_last_scan_repeated(
        with_declared_size(encode_sampled_pattern(64, 64, { { 1, 1 } }, Encoding::progressive, 1), width, height), scans - 6);
}

std::string copies(const std::string& bytes, int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += bytes;
    return all;
}

// The header of scan 1 inside an application segment, so that its data is
// garbage between segments.
std::string scan_header_in_a_segment(std::string jpeg)
{
    const std::size_t first = jpeg.find("\xFF\xDA");
    const std::size_t second = jpeg.find("\xFF\xDA", first + 2);
    const auto header = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[second + 2]) << 8 | static_cast<unsigned char>(jpeg[second + 3]));
    const std::size_t length = 2 + 2 + header;
    jpeg.insert(second, "\xFF\xE1"s + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF));
    return jpeg;
}

// A reserved marker before the first restart marker of the first scan:
// libjpeg, looking for that restart, skips it and decodes on.
std::string reserved_marker_in_restart_data(std::string jpeg)
{
    const std::size_t restart = jpeg.find("\xFF\xD0", jpeg.find("\xFF\xDA"));
    jpeg.insert(restart, "\xFF\x05");
    return jpeg;
}

struct LieCase {
    const char* label;
    std::function<std::string(const std::string&)> lie;
    std::size_t libjpeg_scans; // that libjpeg decodes, of the file with the lie
    bool walked_to_the_end;

    friend void PrintTo(const LieCase& row, std::ostream* out) { *out << row.label; }
};

std::vector<LieCase> lies()
{
    return {
        { "ScansAndAnEndInAComment",
            [](const std::string& jpeg) { return inserted_before_scan(jpeg, 1, segment(0xFE, "\xFF\xD9"s + copies(last_scan(jpeg), 10))); },
            k_scans, true },
        { "ScansInAnApplicationSegment",
            [](const std::string& jpeg) { return inserted_before_scan(jpeg, 3, segment(0xE1, copies(last_scan(jpeg), 10))); },
            k_scans, true },
        { "ScansAfterTheEnd", [](const std::string& jpeg) { return jpeg + copies(last_scan(jpeg), 10) + "\xFF\xD9"; }, k_scans, true },
        { "DnlMarker", [](const std::string& jpeg) { return inserted_before_scan(jpeg, 1, segment(0xDC, "\x00\x10"s)); }, k_scans, true },
        { "GarbageBetweenSegments",
            [](const std::string& jpeg) { return inserted_before_scan(jpeg, 2, "\x12\x00\xFF\x00\x34\xFF\xD3\xFF\x01\x56\xFF\xFF"s); },
            k_scans, true },
        { "SegmentsShorterThanTheirLengthBytes",
            [](const std::string& jpeg) { return inserted_before_scan(jpeg, 1, "\xFF\xE1\x00\x00\xFF\xFE\x00\x01"s); }, k_scans, true },
        { "ScanHeaderInsideASegment", scan_header_in_a_segment, k_scans - 1, true },
        { "ReservedMarkerInRestartData", reserved_marker_in_restart_data, k_scans, false },
    };
}

class JpegMarkerLies : public testing::TestWithParam<LieCase> {};

TEST_P(JpegMarkerLies, AreWalkedAsLibjpegReadsThem)
{
    const LieCase& c = GetParam();
    const std::string bytes = c.lie(progressive_with_restarts(64, 64, static_cast<int>(k_scans)));
    const std::vector<ScanSetUp> scans = libjpeg_scans(bytes);
    ASSERT_EQ(scans.size(), c.libjpeg_scans) << "the fixture does not lie as it means to";
    const JpegScanWork walked = walk(bytes);
    if (c.walked_to_the_end) {
        EXPECT_EQ(walked.scans(), counted(scans).scans());
        EXPECT_EQ(walked.blocks(), counted(scans).blocks());
    } else {
        ASSERT_LT(walked.scans(), static_cast<int>(scans.size()));
        EXPECT_EQ(walked.blocks(), counted(scans, static_cast<std::size_t>(walked.scans())).blocks());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegMarkerLies, testing::ValuesIn(lies()), LabelName());

void load(TJpegImage& image, std::string_view bytes)
{
    TCustomMemoryStream stream(std::as_bytes(std::span(bytes.data(), bytes.size())));
    image.LoadFromStream(stream);
}

// The same lies in a file exactly at the bound: 64 scans of a 2048 × 2048
// picture, 2^22 blocks. With them it still loads as libjpeg decodes it, and
// with one scan more it is refused, where the walk stopped short too.
class JpegLiesAtTheBound : public testing::TestWithParam<LieCase> {};

TEST_P(JpegLiesAtTheBound, LoadAsLibjpegDecodesAndOneScanMoreIsRefused)
{
    const LieCase& c = GetParam();
    const std::string at_the_bound = c.lie(progressive_with_restarts(2048, 2048, 64));
    TJpegImage image;
    load(image, at_the_bound);
    EXPECT_TRUE(std::ranges::equal(image.Bitmap().pixels, reference_decode(at_the_bound).pixels));
    const std::string past_it = c.lie(progressive_with_restarts(2048, 2048, 65));
    EXPECT_EQ(raised_message<Exception>([&] { load(image, past_it); }), "JPEG error");
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegLiesAtTheBound,
    testing::Values(lies()[0], lies()[2], lies()[7]), LabelName());

}
