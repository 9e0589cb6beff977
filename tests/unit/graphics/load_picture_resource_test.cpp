/*
 * Tests that LoadPictureResource finds a named resource in the process-wide resource list, builds
 * the graphic class that the picture format list registers for the resource's type, and decodes
 * JPEG bytes to exactly the pixels of the reference libjpeg decode. Fixture bytes are registered
 * under fresh names with Registered for the length of one test. CountedJpeg, registered once under
 * its own type, tracks live instances so a test can see each load destroy the graphic it replaces.
 * Failure cases check the exception class and message, and that the picture keeps its former
 * graphic without a change event; damage cases check that recoverable corruption still loads at
 * the declared size.
 */
#include "platform/graphics/load_picture_resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/picture_format_list.h"
#include "platform/resources/resource_list.h"
#include "tests/unit/jpeg_codec.h"
#include "tests/unit/label_name.h"
#include "tests/unit/scoped_state.h"

namespace {

std::string_view leopard_bytes()
{
    // Find's result is dereferenced directly, so the "Leopard" resource must already be in the
    // list; the view points into that resource's stored value.
    return ResourceList->Find("Leopard")->Value();
}

// Bytes under a name of their own in the process-wide list, while the test runs.
struct Registered : ScopedResource {
    // The shared serial is incremented before the name is built, so the first fixture is
    // "Fixture1" and no two fixtures in one run share a name; the type defaults to "JPG".
    explicit Registered(std::string_view bytes, std::string_view type = "JPG")
        : ScopedResource("Fixture" + std::to_string(++serial), type, bytes)
    {
    }
    static inline int serial = 0;
};

const TJpegImage& jpeg_of(const TPicture& picture)
{
    // dynamic_cast yields null both when the picture has no graphic and when it holds another
    // class; throwing then makes the test fail instead of dereferencing null.
    const auto* jpeg = dynamic_cast<const TJpegImage*>(picture.Graphic());
    if (!jpeg)
        throw std::runtime_error("the picture holds no JPEG image");
    return *jpeg;
}

void expect_same_pixels(const TBitmap& bitmap, const ReferenceImage& reference)
{
    // Width, height and channels are checked one by one, so a size mismatch is reported on its own
    // before the whole pixel range is compared.
    EXPECT_EQ(bitmap.width, reference.width);
    EXPECT_EQ(bitmap.height, reference.height);
    EXPECT_EQ(bitmap.channels, reference.channels);
    EXPECT_TRUE(std::ranges::equal(bitmap.pixels, reference.pixels)) << "decoded pixels differ from libjpeg's own decode";
}

TEST(LoadPictureResource, DecodesTheRegisteredPictureToLibjpegsOwnPixels)
{
    TPicture picture;
    LoadPictureResource(picture, "Leopard");
    const TJpegImage& jpeg = jpeg_of(picture);
    EXPECT_EQ(picture.Width(), 142);
    EXPECT_EQ(picture.Height(), 128);
    EXPECT_FALSE(jpeg.Grayscale());
    EXPECT_FALSE(jpeg.ProgressiveEncoding());
    expect_same_pixels(jpeg.Bitmap(), reference_decode(leopard_bytes()));
}

TEST(LoadPictureResource, FindsTheNameInAnyCase)
{
    TPicture picture;
    // The name differs from the registered "Leopard" only in letter case, so a successful load
    // shows that the lookup ignores case.
    LoadPictureResource(picture, "lEOPARD");
    EXPECT_EQ(picture.Width(), 142);
}

struct FixtureCase {
    const char* label;
    int channels;
    Encoding encoding;

    friend void PrintTo(const FixtureCase& row, std::ostream* out) { *out << row.label; }
};

class LoadFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(LoadFixture, DecodesAndRecordsWhatTheFileWas)
{
    const FixtureCase& c = GetParam();
    const std::string bytes = encode_pattern(37, 21, c.channels, c.encoding);
    // The fixture is only looked up by name inside LoadPictureResource, so it must stay registered
    // until after that call.
    const Registered fixture(bytes);
    TPicture picture;
    LoadPictureResource(picture, fixture.name());
    const TJpegImage& jpeg = jpeg_of(picture);
    EXPECT_EQ(jpeg.Grayscale(), c.channels == 1);
    // Only Encoding::progressive should be reported as progressive; every other case here is
    // baseline.
    EXPECT_EQ(jpeg.ProgressiveEncoding(), c.encoding == Encoding::progressive);
    expect_same_pixels(jpeg.Bitmap(), reference_decode(bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFixture,
    testing::Values(
        FixtureCase { "Colour", 3, Encoding::baseline },
        FixtureCase { "Gray", 1, Encoding::baseline },
        FixtureCase { "ProgressiveColour", 3, Encoding::progressive },
        FixtureCase { "ProgressiveGray", 1, Encoding::progressive }),
    LabelName());

// Counts its live instances, to see that the picture destroys what it replaces.
class CountedJpeg : public TJpegImage {
public:
    CountedJpeg() { ++live; }
    ~CountedJpeg() override { --live; }
    // Construction adds one and destruction subtracts one, so live is the number of CountedJpeg
    // objects in existence across all pictures.
    static inline int live = 0;
};

// The format stays registered: the format list has no way back, and a second
// registration would change nothing.
Registered register_counted(std::string_view bytes)
{
    // A function-local static is initialised once per process, so the format is added on the first
    // call only, however many tests call this.
    static const bool registered = [] {
        PictureFormatList->Add("counted", "Counted JPEG", &make_graphic<CountedJpeg>);
        return true;
    }();
    (void)registered;
    // The type "counted" matches the extension added above, so loading this resource makes the
    // picture build a CountedJpeg.
    return Registered(bytes, "counted");
}

TEST(LoadPictureResource, EachLoadReplacesAndDestroysThePreviousGraphic)
{
    const Registered counted = register_counted(leopard_bytes());
    const std::string& name = counted.name();
    {
        TPicture picture;
        int changes = 0;
        picture.OnChange = [&](TObject& sender) {
            EXPECT_EQ(&sender, &picture);
            ++changes;
        };
        const TGraphic* previous = nullptr;
        for (int load = 1; load <= 5; ++load) {
            LoadPictureResource(picture, name);
            // Exactly one live instance after every load means the graphic from the previous load
            // was destroyed when the new one took its place.
            EXPECT_EQ(CountedJpeg::live, 1);
            EXPECT_NE(picture.Graphic(), previous);
            previous = picture.Graphic();
        }
        // One OnChange per load: five loads, five changes.
        EXPECT_EQ(changes, 5);
    }
    // Destroying the picture at the end of the inner block destroys its last graphic, so the count
    // returns to zero.
    EXPECT_EQ(CountedJpeg::live, 0);
}

TEST(LoadPictureResource, PassesTheGraphicsProgressOn)
{
    TPicture picture;
    std::vector<TProgressStage> stages;
    picture.OnProgress = [&](TObject& sender, TProgressStage stage, int) {
        // The sender is the JPEG graphic, not the picture, so the picture passes on the graphic's
        // own events; the expected list allows only a starting and an ending stage.
        EXPECT_NE(dynamic_cast<TJpegImage*>(&sender), nullptr);
        stages.push_back(stage);
    };
    LoadPictureResource(picture, "Leopard");
    EXPECT_EQ(stages, (std::vector { TProgressStage::psStarting, TProgressStage::psEnding }));
}

struct FailureCase {
    const char* label;
    std::string name; // when empty, the bytes are registered under a name of their own
    std::string type;
    // Made when the test runs: the registered picture is not there yet when cases are listed.
    std::function<std::string()> bytes;
    std::string message;

    friend void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.label; }
};

std::string leopard_with(std::size_t offset, std::string_view replacement)
{
    std::string bytes(leopard_bytes());
    // The replacement overwrites replacement.size() bytes in place and keeps the length; for
    // example, two zero bytes at 18434 + 5 set the frame's height to zero.
    bytes.replace(offset, replacement.size(), replacement);
    return bytes;
}

std::string leopard_cut(std::size_t size)
{
    // substr stops at the end of the data, so a size past the resource's length returns all of it.
    return std::string(leopard_bytes().substr(0, size));
}

std::string fixed(std::string_view bytes)
{
    return std::string(bytes);
}

// Offsets into the picture's header: SOF0 at 18,434 (precision +4, height +5, width +7),
// SOS at 18,879 (the second component's tables at +8).
// Made when the tests are listed, before main: a throw here stops the test binary at once.
// NOLINTNEXTLINE(cert-err58-cpp)
const FailureCase k_failures[] = {
    { "NotRegistered", "Leopard2", "", nullptr, "Resource \"Leopard2\" not found" },
    { "EmptyName", "", "", nullptr, "Resource \"\" not found" },
    { "UnknownType", "", "jpgx", [] { return leopard_cut(38964); }, "Unknown picture extension" },
    { "TypeWithoutPictureClass", "", "BIN", [] { return leopard_cut(38964); }, "Unknown picture extension" },
    { "Empty", "", "JPG", [] { return fixed(""); }, "JPEG error" },
    { "NotAJpeg", "", "JPG", [] { return fixed("GIF89a, not a JPEG at all"); }, "JPEG error" },
    { "OnlyStartOfImage", "", "JPG", [] { return fixed("\xFF\xD8"); }, "JPEG error" },
    { "NoFrame", "", "JPG", [] { return fixed("\xFF\xD8\xFF\xD9"); }, "JPEG error" },
    { "CutInTheHeader", "", "JPG", [] { return leopard_cut(18500); }, "JPEG error" },
    { "CutBeforeTheScan", "", "JPG", [] { return leopard_cut(18879); }, "JPEG error" },
    { "ZeroHeight", "", "JPG", [] { return leopard_with(18434 + 5, std::string_view("\0\0", 2)); }, "JPEG error" },
    { "ZeroWidth", "", "JPG", [] { return leopard_with(18434 + 7, std::string_view("\0\0", 2)); }, "JPEG error" },
    { "TwelveBitPrecision", "", "JPG", [] { return leopard_with(18434 + 4, "\x0C"); }, "JPEG error" },
    { "UndefinedHuffmanTable", "", "JPG", [] { return leopard_with(18879 + 8, std::string(1, 0x33)); }, "JPEG error" },
};

class LoadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailure, RaisesItsMessageAndKeepsThePreviousGraphic)
{
    const FailureCase& c = GetParam();
    // Only cases with a bytes maker register a fixture, under the case's type; the others look up
    // c.name as it stands.
    const std::optional<Registered> fixture = c.bytes ? std::make_optional<Registered>(c.bytes(), c.type) : std::nullopt;
    const std::string name = fixture ? fixture->name() : c.name;
    TPicture picture;
    // Loading a good picture first gives a graphic and a width to compare against after the
    // failing load.
    LoadPictureResource(picture, "Leopard");
    const TGraphic* before = picture.Graphic();
    int changes = 0;
    // The handler is attached after the good load, so only changes caused by the failing load are
    // counted.
    picture.OnChange = [&](TObject&) { ++changes; };
    try {
        LoadPictureResource(picture, name);
        FAIL() << "no error raised";
    } catch (const Exception& error) {
        EXPECT_EQ(error.what(), c.message);
        // The message prefix picks the expected class: missing resources raise EResNotFound,
        // unknown types EInvalidGraphic, and decoder errors exactly Exception, since typeid
        // rejects any subclass.
        if (c.message.starts_with("Resource"))
            EXPECT_NE(dynamic_cast<const EResNotFound*>(&error), nullptr);
        else if (c.message.starts_with("Unknown"))
            EXPECT_NE(dynamic_cast<const EInvalidGraphic*>(&error), nullptr);
        else
            EXPECT_EQ(typeid(error), typeid(Exception));
    }
    // A failed load must leave the same graphic pointer, the old width and no change events.
    EXPECT_EQ(picture.Graphic(), before);
    EXPECT_EQ(picture.Width(), 142);
    EXPECT_EQ(changes, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFailure, testing::ValuesIn(k_failures),
    LabelName());

// Damage that the decoder gets over: a load that ends in a picture of the declared size.
struct DamageCase {
    const char* label;
    std::size_t keep;  // bytes kept from the start
    std::size_t flip;  // offset of a byte inverted, or 0
    bool lose_restart; // the first restart marker turned into scan data

    friend void PrintTo(const DamageCase& row, std::ostream* out) { *out << row.label; }
};

class LoadDamaged : public testing::TestWithParam<DamageCase> {};

TEST_P(LoadDamaged, GivesWhatLibjpegMakesOfTheSameBytes)
{
    // Steps apply in order: truncate to keep bytes, invert the byte at flip, then damage the
    // restart marker. A flip of 0 means no inversion, so byte 0 can never be flipped.
    std::string bytes(leopard_bytes().substr(0, GetParam().keep));
    if (GetParam().flip)
        bytes.at(GetParam().flip) = static_cast<char>(~bytes.at(GetParam().flip));
    if (GetParam().lose_restart)
        bytes.at(bytes.find("\xFF\xD0", 18893) + 1) = '\0';
    TPicture picture;
    const Registered fixture(bytes);
    LoadPictureResource(picture, fixture.name());
    const TBitmap& bitmap = jpeg_of(picture).Bitmap();
    EXPECT_EQ(bitmap.width, 142);
    EXPECT_EQ(bitmap.height, 128);
    // What libjpeg itself makes of the same damaged bytes, pixel for pixel.
    expect_same_pixels(bitmap, reference_decode(bytes));
}

// NoEndOfImage keeps two bytes fewer than the 38964 kept by the last two cases, and
// CutAtTheStartOfTheScan keeps 18893 bytes, the same offset the restart search starts from.
INSTANTIATE_TEST_SUITE_P(Cases, LoadDamaged,
    testing::Values(
        DamageCase { "CutAtTheStartOfTheScan", 18893, 0, false },
        DamageCase { "CutInTheMiddle", 28000, 0, false },
        DamageCase { "NoEndOfImage", 38962, 0, false },
        DamageCase { "CorruptScanData", 38964, 25000, false },
        DamageCase { "LostRestartMarker", 38964, 0, true }),
    LabelName());

}
