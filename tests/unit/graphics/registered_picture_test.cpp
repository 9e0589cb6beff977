// The picture registered at start-up, checked from its bytes.
#include "platform/resources/resource_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

const TLResource& leopard()
{
    // Throws rather than returning null, so a test that needs the bytes fails with a message
    // instead of dereferencing nothing.
    const TLResource* entry = ResourceList->Find("Leopard");
    if (!entry)
        throw std::runtime_error("Leopard is not registered");
    return *entry;
}

std::uint8_t byte_at(std::string_view bytes, std::size_t offset)
{
    // at() bounds-checks, so reading past the end throws std::out_of_range, which is how the
    // parser below stops on a truncated file.
    return static_cast<std::uint8_t>(bytes.at(offset));
}

unsigned be16(std::string_view bytes, std::size_t offset)
{
    // Big-endian, as JPEG stores lengths: bytes 0x18 and 0x96 give 0x1896 = 6294.
    return byte_at(bytes, offset) << 8 | byte_at(bytes, offset + 1);
}

struct Segment {
    std::uint8_t marker;
    std::size_t offset; // of the 0xFF
    unsigned length;    // with the two length bytes, as JPEG counts
    std::string_view payload;
};

// The marker segments from SOI up to and including SOS.
std::vector<Segment> header_segments(std::string_view jpeg)
{
    std::vector<Segment> segments;
    // Starts after the two-byte SOI; the first segment, at offset 2 with length 6294, is followed
    // by the next at 2 + 2 + 6294 = 6298.
    std::size_t offset = 2;
    for (;;) {
        if (byte_at(jpeg, offset) != 0xFF)
            throw std::runtime_error("no marker at " + std::to_string(offset));
        const std::uint8_t marker = byte_at(jpeg, offset + 1);
        const unsigned length = be16(jpeg, offset + 2);
        // The payload leaves out the two length bytes, so it is length − 2 bytes starting at
        // offset + 4.
        segments.push_back({ marker, offset, length, jpeg.substr(offset + 4, length - 2) });
        offset += 2 + length;
        // SOS ends the walk because entropy-coded data, not another segment, follows its header;
        // with no SOS the walk runs off the end and at() throws.
        if (marker == 0xDA)
            return segments;
    }
}

TEST(RegisteredPicture, IsFoundByNameInAnyCase)
{
    const TLResource* entry = ResourceList->Find("Leopard");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name(), "Leopard");
    EXPECT_EQ(entry->ValueType(), "JPG");
    EXPECT_EQ(ResourceList->Find("LEOPARD"), entry);
    EXPECT_EQ(ResourceList->Find("leopard"), entry);
    EXPECT_EQ(ResourceList->Find("Leopard2"), nullptr);
    EXPECT_EQ(ResourceList->Find(""), nullptr);
}

TEST(RegisteredPicture, HasTheLengthAndTheEndsOfABaselineJpeg)
{
    const std::string_view jpeg = leopard().Value();
    ASSERT_EQ(jpeg.size(), 38964u);
    EXPECT_EQ(jpeg.substr(0, 4), "\xFF\xD8\xFF\xE1");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
}

TEST(RegisteredPicture, HasTheStatedSegmentsInOrder)
{
    const std::string_view jpeg = leopard().Value();
    const std::vector<Segment> segments = header_segments(jpeg);
    const struct {
        std::uint8_t marker;
        unsigned length;
        std::string_view starts_with;
    } expected[] = {
        { 0xE1, 6294, std::string_view("Exif\0\0MM\0\x2A", 10) },
        { 0xED, 8398, std::string_view("Photoshop 3.0\0008BIM", 18) },
        { 0xE1, 3584, std::string_view("http://ns.adobe.com/xap/1.0/\0<?xpacket", 38) },
        { 0xEE, 14, std::string_view("Adobe\0\x64\x40\0\0\0\x01", 12) },
        { 0xDB, 132, std::string_view("\x00", 1) },
        { 0xC0, 17, std::string_view("\x08\x00\x80\x00\x8E\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 15) },
        { 0xDD, 4, std::string_view("\x00\x12", 2) },
        { 0xC4, 418, std::string_view("\x00", 1) },
        { 0xDA, 12, std::string_view("\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 10) },
    };
    ASSERT_EQ(segments.size(), std::size(expected));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Numbers the segments from 2, counting SOI as segment 1.
        SCOPED_TRACE("segment " + std::to_string(i + 2));
        EXPECT_EQ(segments[i].marker, expected[i].marker);
        EXPECT_EQ(segments[i].length, expected[i].length);
        EXPECT_EQ(segments[i].payload.substr(0, expected[i].starts_with.size()), expected[i].starts_with);
    }
    // The end of the SOS header is where entropy-coded data begins, the offset the last test scans
    // from.
    EXPECT_EQ(segments.back().offset + 2 + segments.back().length, 18893u);
}

TEST(RegisteredPicture, HoldsTwoQuantisationAndFourStandardHuffmanTables)
{
    const std::vector<Segment> segments = header_segments(leopard().Value());
    const std::string_view dqt = segments[4].payload;
    // Each table is one precision-and-id byte plus 64 one-byte values, so two make 130 bytes; a
    // high nibble of 0 in the first byte means 8-bit values.
    ASSERT_EQ(dqt.size(), 2u * 65);
    EXPECT_EQ(byte_at(dqt, 0), 0x00);  // 8-bit, id 0
    EXPECT_EQ(byte_at(dqt, 65), 0x01); // 8-bit, id 1

    const std::string_view dht = segments[7].payload;
    const struct {
        std::uint8_t class_and_id;
        unsigned symbols;
    } tables[] = { { 0x00, 12 }, { 0x10, 162 }, { 0x01, 12 }, { 0x11, 162 } };
    std::size_t offset = 0;
    std::vector<std::uint8_t> seen;
    // Each Huffman table is a class-and-id byte (class 0 for DC, 1 for AC in the high nibble), 16
    // counts of codes per length, then as many symbols as the counts add up to.
    for (int t = 0; t < 4; ++t) {
        const std::uint8_t class_and_id = byte_at(dht, offset);
        unsigned symbols = 0;
        for (std::size_t i = 1; i <= 16; ++i)
            symbols += byte_at(dht, offset + i);
        bool known = false;
        for (const auto& table : tables)
            if (table.class_and_id == class_and_id) {
                EXPECT_EQ(symbols, table.symbols) << "table " << int(class_and_id);
                known = true;
            }
        EXPECT_TRUE(known) << "table " << int(class_and_id);
        seen.push_back(class_and_id);
        // Skips 1 + 16 header bytes and the symbols: a DC table of 12 symbols takes 29 bytes, an
        // AC table of 162 takes 179.
        offset += 17 + symbols;
    }
    EXPECT_EQ(offset, dht.size());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::uint8_t> { 0x00, 0x01, 0x10, 0x11 }));
}

TEST(RegisteredPicture, EndsItsEntropyCodedDataWithEoiAfterFifteenRestarts)
{
    const std::string_view jpeg = leopard().Value();
    // 128 lines are 16 rows of MCUs, one restart interval each.
    std::vector<unsigned> restarts;
    std::size_t eoi = 0;
    // In entropy-coded data 0xFF must be followed by 00 (a stuffed byte), another FF, a restart
    // marker D0 to D7, or the end marker D9; anything else is flagged.
    for (std::size_t i = 18893; i + 1 < jpeg.size(); ++i) {
        if (byte_at(jpeg, i) != 0xFF)
            continue;
        const std::uint8_t next = byte_at(jpeg, i + 1);
        if (next >= 0xD0 && next <= 0xD7)
            restarts.push_back(next - 0xD0);
        else if (next == 0xD9) {
            eoi = i;
            break;
        } else
            EXPECT_TRUE(next == 0x00 || next == 0xFF) << "stray marker at " << i;
    }
    // EOI sits in the last two bytes of the 38964-byte file: 38964 − 2 = 38962.
    EXPECT_EQ(eoi, 38962u);
    ASSERT_EQ(restarts.size(), 15u);
    // Restart markers cycle from 0 to 7, so the fifteen run 0…7 and then 0…6.
    for (std::size_t i = 0; i < restarts.size(); ++i)
        EXPECT_EQ(restarts[i], i % 8);
}

}
