/*
 * Tests for TCustomMemoryStream over a byte span and for TLResourceStream over a registered entry.
 * Seek returns the new position, held between 0 and the size, and RemainingInPlace covers the
 * bytes from there to the end. Read copies from the position on and advances it. A resource stream
 * is opened by a name in any case. Its memory is the entry's own bytes, and a name that is not
 * registered raises EResNotFound.
 */
#include "platform/resources/stream.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "platform/exception.h"
#include "platform/resources/resource_stream.h"
#include "tests/unit/label_name.h"
#include "tests/unit/raised_message.h"
#include "tests/unit/scoped_state.h"

namespace {

// The largest int64; adding it to a position, or stepping below zero from the end, would overflow
// if the sum were taken as it stands.
constexpr std::int64_t k_far = std::numeric_limits<std::int64_t>::max();

struct SeekCase {
    const char* label;
    std::int64_t start; // where the position is before the seek
    std::int64_t offset;
    TSeekOrigin origin;
    std::int64_t expected;

    friend void PrintTo(const SeekCase& row, std::ostream* out) { *out << row.label; }
};

class StreamSeek : public testing::TestWithParam<SeekCase> {};

// Over ten bytes: every origin, and offsets that must be clamped to the ends
// without overflowing on the way.
TEST_P(StreamSeek, MovesFromItsOriginClampedToTheBytes)
{
    const std::string bytes = "0123456789";
    TCustomMemoryStream stream(std::as_bytes(std::span(bytes.data(), bytes.size())));
    // For soBeginning rows this start makes no difference to where the seek lands.
    stream.Seek(GetParam().start, TSeekOrigin::soBeginning);
    EXPECT_EQ(stream.Seek(GetParam().offset, GetParam().origin), GetParam().expected);
    EXPECT_EQ(stream.Position(), GetParam().expected);
    // What remains is the ten bytes less the position: 3 bytes remain at position 7.
    EXPECT_EQ(stream.RemainingInPlace().size(), static_cast<std::size_t>(10 - GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamSeek,
    testing::Values(
        SeekCase { "FromTheBeginning", 7, 3, TSeekOrigin::soBeginning, 3 },
        SeekCase { "FromTheCurrent", 4, 3, TSeekOrigin::soCurrent, 7 },
        SeekCase { "BackFromTheCurrent", 4, -3, TSeekOrigin::soCurrent, 1 },
        SeekCase { "FromTheEnd", 2, -3, TSeekOrigin::soEnd, 7 },
        SeekCase { "ToTheEnd", 2, 0, TSeekOrigin::soEnd, 10 },
        SeekCase { "PastTheEnd", 2, 5, TSeekOrigin::soEnd, 10 },
        SeekCase { "BeforeTheBeginning", 2, -5, TSeekOrigin::soBeginning, 0 },
        SeekCase { "FarBeforeTheBeginningFromTheEnd", 2, -k_far - 1, TSeekOrigin::soEnd, 0 },
        SeekCase { "FarPastTheEndFromTheCurrent", 6, k_far, TSeekOrigin::soCurrent, 10 }),
    LabelName());

TEST(Stream, ReadsFromThePositionOn)
{
    const std::string bytes = "0123456789";
    TCustomMemoryStream stream(std::as_bytes(std::span(bytes.data(), bytes.size())));
    std::array<std::byte, 4> buffer {};
    // Ten bytes less six puts the position at 4: the first read takes "4567", the next only "89",
    // and a third finds nothing.
    stream.Seek(-6, TSeekOrigin::soEnd);
    ASSERT_EQ(stream.Read(buffer), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 4), "4567");
    EXPECT_EQ(stream.Read(buffer), 2u);
    EXPECT_EQ(stream.Read(buffer), 0u);
    EXPECT_EQ(stream.Position(), 10);
}

TEST(ResourceStream, ReadsTheEntrysBytesInPlace)
{
    const ScopedResource entry("StreamFixture", "bin", std::string_view("a\0b", 3));
    // Registered as "StreamFixture" and opened in lower case.
    TLResourceStream stream = TLResourceStream::Open("streamfixture");
    EXPECT_EQ(stream.Size(), 3);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Resource().ValueType(), "BIN");
    // The stream's memory starts at the entry's value itself.
    EXPECT_EQ(reinterpret_cast<const char*>(stream.Memory().data()), stream.Resource().Value().data());
    // The message quotes the name exactly as it was asked for.
    EXPECT_EQ(raised_message<EResNotFound>([] { TLResourceStream::Open("StreamFixture2"); }),
        "Resource \"StreamFixture2\" not found");
}

}
