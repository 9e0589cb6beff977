// The backend's one pure rule about text: FLTK reads '&' and '@' in a label as
// a shortcut and a symbol, and a caption must show exactly as stored.
#include "platform/fltk/label.h"

#include <gtest/gtest.h>

#include "tests/unit/label_name.h"

namespace {

struct LabelCase {
    const char* label;
    std::string_view caption;
    std::string_view literal;

    friend void PrintTo(const LabelCase& row, std::ostream* out) { *out << row.label; }
};

class LiteralLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(LiteralLabel, DoublesWhatFltkWouldReadAsMarkup)
{
    EXPECT_EQ(fltk::literal_label(GetParam().caption), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiteralLabel,
    testing::Values(
        LabelCase { "Plain", "Загрузить", "Загрузить" },
        LabelCase { "Empty", "", "" },
        LabelCase { "Shortcut", "&Load", "&&Load" },
        LabelCase { "Symbol", "@->", "@@->" },
        LabelCase { "AlreadyDoubled", "a&&b@@", "a&&&&b@@@@" },
        LabelCase { "OtherPunctuationKept", "%s \\ _ ~", "%s \\ _ ~" }),
    LabelName());

}
