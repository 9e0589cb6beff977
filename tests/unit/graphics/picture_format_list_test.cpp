/*
 * Checks how the global picture format list maps a file extension to a format. A parameterised
 * table feeds FindExt spellings that must or must not reach the JPEG class. A separate test builds
 * its own list to show that a later Add takes over an extension it shares with an earlier one. A
 * found format is checked by calling its create factory and testing the dynamic type of the object
 * it makes.
 */
#include "platform/graphics/picture_format_list.h"

#include <gtest/gtest.h>

#include "platform/graphics/jpeg_image.h"

namespace {

struct ExtensionCase {
    const char* extension;
    bool selects_jpeg;

    friend void PrintTo(const ExtensionCase& row, std::ostream* out) { *out << row.extension; }
};

class JpegExtension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(JpegExtension, SelectsTheJpegClassOnlyForAWholeListedItem)
{
    // Per the table, case is ignored and one leading dot is allowed, but a whole
    // semicolon-separated item must match, so "jpeg;jpg" and "..jpg" are refused.
    const TPictureFormat* format = PictureFormatList->FindExt(GetParam().extension);
    if (!GetParam().selects_jpeg) {
        EXPECT_EQ(format, nullptr);
        return;
    }
    ASSERT_NE(format, nullptr);
    EXPECT_NE(dynamic_cast<TJpegImage*>(format->create().get()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegExtension,
    testing::Values(
        ExtensionCase { "JPG", true }, ExtensionCase { ".jpg", true }, ExtensionCase { "jpg", true },
        ExtensionCase { "JPEG", true }, ExtensionCase { "jfif", true }, ExtensionCase { "Jpe", true },
        ExtensionCase { "jpgx", false }, ExtensionCase { "pg", false }, ExtensionCase { "jpeg;jpg", false },
        ExtensionCase { "..jpg", false }, ExtensionCase { "", false }, ExtensionCase { "png", false }),
    [](const testing::TestParamInfo<ExtensionCase>& row) {
        // Test names may hold only letters and digits, so ".jpg" becomes "E_jpg" and the empty
        // extension just "E".
        std::string name;
        for (const char c : std::string_view(row.param.extension))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return "E" + name;
    });

class First : public TJpegImage {};
class Second : public TJpegImage {};

TEST(PictureFormatList, TheNewestFormatForAnExtensionWins)
{
    TPictureFormatList list;
    list.Add("one;shared", "First", &make_graphic<First>);
    list.Add("shared;two", "Second", &make_graphic<Second>);
    EXPECT_EQ(list.FindExt("one")->description, "First");
    EXPECT_EQ(list.FindExt("two")->description, "Second");
    // "shared" is in both lists; upper case still matches it, and Second, added last, wins.
    EXPECT_EQ(list.FindExt("SHARED")->description, "Second");
    EXPECT_NE(dynamic_cast<Second*>(list.FindExt(".shared")->create().get()), nullptr);
    EXPECT_EQ(list.FindExt("three"), nullptr);
}

}
