/*
 * Tests for TLResourceList, each building its own lists. Add joins an entry's pieces into one
 * value and upper-cases the ASCII letters of its type. Find matches names without regard to ASCII
 * case and returns the first entry added under a name. Remove takes out one entry, and entries
 * keep their addresses as more are added. Several tests interleave adds with searches, so a search
 * must see entries added after an earlier search, in whatever order they sort.
 */
#include "platform/resources/resource_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "tests/unit/label_name.h"

namespace {

// One row of Add: the pieces and type passed in, whether an entry should appear at all, and the
// type and joined value it should then hold.
struct AddCase {
    const char* label;
    std::vector<std::string_view> pieces;
    std::string_view type;
    bool added;
    std::string_view stored_type;
    // A std::string, not a view, so that the row's own value with zero bytes (built with the s
    // suffix) is kept whole.
    std::string value;

    // Prints only the label, so a failing row is named rather than dumped field by field.
    friend void PrintTo(const AddCase& row, std::ostream* out) { *out << row.label; }
};

class ResourceListAdd : public testing::TestWithParam<AddCase> {};

TEST_P(ResourceListAdd, StoresTheJoinedValueAndTheFoldedType)
{
    const AddCase& c = GetParam();
    TLResourceList list;
    // Every row adds under the same name. With no pieces nothing is added, yet pieces that are all
    // empty still add an entry with an empty value.
    list.Add("Entry", c.type, c.pieces);
    const TLResource* entry = list.Find("Entry");
    if (!c.added) {
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_EQ(entry, nullptr);
        return;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name(), "Entry");
    EXPECT_EQ(entry->ValueType(), c.stored_type);
    EXPECT_EQ(entry->Value(), c.value);
    // The length is checked as well, for the row whose value holds zero bytes.
    EXPECT_EQ(entry->Value().size(), c.value.size());
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(Cases, ResourceListAdd,
    testing::Values(
        AddCase { "NoPieces", {}, "JPG", false, "", "" },
        AddCase { "OnePiece", { "abc" }, "JPG", true, "JPG", "abc" },
        AddCase { "SeveralPiecesInOrder", { "ab", "cd", "e" }, "jpg", true, "JPG", "abcde" },
        AddCase { "EmptyPiecesAddNothing", { "", "ab", "", "c", "" }, "Jpg", true, "JPG", "abc" },
        AddCase { "OnlyEmptyPieces", { "", "" }, "bin", true, "BIN", "" },
        AddCase { "ZeroBytesKept", { std::string_view("a\0b", 3), std::string_view("\0", 1) }, "x", true, "X", "a\0b\0"s },
        AddCase { "OnlyAsciiLettersFolded", { "v" }, "jpg_1-ä\xff", true, "JPG_1-ä\xff", "v" }),
    LabelName());

struct FindCase {
    const char* label;
    std::string_view name;
    const char* found; // value of the entry found, or nullptr

    friend void PrintTo(const FindCase& row, std::ostream* out) { *out << row.label; }
};

class ResourceListFind : public testing::TestWithParam<FindCase> {};

TEST_P(ResourceListFind, ComparesNamesWithoutAsciiCase)
{
    // A fresh list for each row. Each entry's value is its own name, so the value returned shows
    // which entry Find chose.
    TLResourceList list;
    // Names that sort differently under case folding than by raw bytes, and prefixes of each other.
    for (const char* name : { "Leopard", "Leo", "Leopard_", "leopardA", "Zebra", "_under", "Ärger" })
        list.Add(name, "T", { name });
    const FindCase& c = GetParam();
    const TLResource* entry = list.Find(c.name);
    if (!c.found) {
        EXPECT_EQ(entry, nullptr);
        return;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Value(), c.found);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceListFind,
    testing::Values(
        FindCase { "Exact", "Leopard", "Leopard" },
        FindCase { "Upper", "LEOPARD", "Leopard" },
        FindCase { "Lower", "leopard", "Leopard" },
        FindCase { "LongerName", "Leopard2", nullptr },
        FindCase { "EmptyName", "", nullptr },
        FindCase { "Prefix", "leo", "Leo" },
        FindCase { "PrefixNotRegistered", "Leop", nullptr },
        FindCase { "UnderscoreAfterLetters", "LEOPARD_", "Leopard_" },
        FindCase { "LetterAfterPrefix", "LeopardA", "leopardA" },
        FindCase { "UnderscoreFirst", "_UNDER", "_under" },
        FindCase { "Last", "zebra", "Zebra" },
        FindCase { "NonAsciiBytesExact", "Ärger", "Ärger" },
        FindCase { "NonAsciiBytesNotFolded", "äRGER", nullptr }),
    LabelName());

TEST(ResourceList, FindsEntriesAddedAfterASearch)
{
    TLResourceList list;
    list.Add("M", "T", { "m" });
    list.Add("C", "T", { "c" });
    // A search between adds; the four names added after it sort both before and after M and C.
    ASSERT_NE(list.Find("m"), nullptr);
    // Added later, sorting both before and after what is already ordered.
    for (const char* name : { "Z", "A", "N", "B" })
        list.Add(name, "T", { name });
    for (const char* name : { "a", "b", "c", "m", "n", "z" })
        EXPECT_NE(list.Find(name), nullptr) << name;
    // "D" sorts between names that are present, so this checks a miss in the middle of the list.
    EXPECT_EQ(list.Find("D"), nullptr);
}

TEST(ResourceList, FindsTheFirstAddedOfEntriesThatShareAName)
{
    TLResourceList list;
    list.Add("Twin", "T", { "first" });
    list.Add("Other", "T", { "o" });
    ASSERT_EQ(list.Find("twin")->Value(), "first");
    // "TWIN" is the same name as "Twin" once case is folded; it is kept as a second entry, and
    // Count 4 shows that it replaced nothing.
    list.Add("TWIN", "T", { "second" });
    list.Add("Aardvark", "T", { "a" });
    EXPECT_EQ(list.Find("Twin")->Value(), "first");
    EXPECT_EQ(list.Count(), 4u);
}

// Enough entries of one name, in several cases and among others, that an
// unstable sort would reorder them; added in batches, searched between.
TEST(ResourceList, TheFirstAddedOfManyTwinsIsFoundWhateverTheBatches)
{
    TLResourceList list;
    const auto add_batch = [&list](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            // Cases cycle with i: 0 gives "twin", 1 "TWIN" and 2 "Twin". The value "0" is
            // therefore the first twin added, and "1" the second.
            std::string name = (i % 3 == 0) ? "twin" : (i % 3 == 1) ? "TWIN"
                                                                    : "Twin";
            list.Add(name, "T", { std::to_string(i) });
            // Other entries, named other0 to other6, are added between the twins, so twins and
            // others arrive mixed.
            list.Add("other" + std::to_string(i % 7), "T", { "o" });
        }
    };
    add_batch(0, 300);
    ASSERT_EQ(list.Find("tWiN")->Value(), "0");
    add_batch(300, 300);
    EXPECT_EQ(list.Find("TWIN")->Value(), "0");
    // Removing the first twin makes the next one added, value "1", the one found. The two batches
    // made 600 twins and 600 others, and one removal leaves 1199.
    list.Remove(*list.Find("twin"));
    EXPECT_EQ(list.Find("twin")->Value(), "1");
    EXPECT_EQ(list.Count(), 1199u);
}

// Batches of every size around the point where the list stops inserting new
// entries one by one and sorts them instead: after each, every name finds the
// first entry added under it, as a plain record of first additions says.
TEST(ResourceList, FindsTheFirstAddedWhateverTheBatchSizes)
{
    TLResourceList list;
    std::map<std::string, std::string> first_added; // by lower-case name
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, so every run adds the same names in the same
    // order; the shift drops the low bits.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    int added = 0;
    for (const int batch : { 1, 2, 15, 16, 17, 3, 40, 1, 16, 200, 5 }) {
        for (int i = 0; i < batch; ++i) {
            // Names n0 to n39, about half of them with an upper-case first letter, so that one
            // name arrives in both cases.
            std::string name = "n" + std::to_string(next() % 40);
            if (next() % 2 != 0)
                name[0] = 'N';
            const std::string value = std::to_string(added++);
            list.Add(name, "T", { value });
            // try_emplace keeps the first value recorded for a name, and later additions under it
            // leave that value alone.
            first_added.try_emplace(ascii_lower_case(name), value);
        }
        // Up to N40, which is never added because the generator's names end at n39; this checks
        // the miss.
        for (int n = 0; n < 41; ++n) {
            const std::string name = "N" + std::to_string(n);
            const TLResource* found = list.Find(name);
            const auto expected = first_added.find(ascii_lower_case(name));
            if (expected == first_added.end())
                EXPECT_EQ(found, nullptr) << name;
            else
                EXPECT_TRUE(found && found->Value() == expected->second) << name << " after " << added;
        }
    }
    // Every add is counted, duplicates included: the batch sizes total 316.
    EXPECT_EQ(list.Count(), static_cast<std::size_t>(added));
}

TEST(ResourceList, RemoveTakesOutOneEntryAndKeepsTheOrder)
{
    TLResourceList list;
    for (const char* name : { "C", "A", "B" })
        list.Add(name, "T", { name });
    const TLResource* b = list.Find("b"); // sorts all three
    list.Add("D", "T", { "D" });          // not sorted yet
    list.Remove(*b);
    list.Remove(*list.Find("d"));
    TLResourceList other;
    other.Add("A", "T", { "A" });
    list.Remove(*other.Find("A")); // not an entry of this list
    // B and D are gone; the removal of an entry from the other list changed nothing here.
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Find("B"), nullptr);
    EXPECT_EQ(list.Find("D"), nullptr);
    EXPECT_EQ(list.Find("a")->Value(), "A");
    EXPECT_EQ(list.Find("c")->Value(), "C");
}

TEST(ResourceList, EntriesStayInPlaceWhenMoreAreAdded)
{
    TLResourceList list;
    list.Add("Keep", "T", { "value" });
    const TLResource* keep = list.Find("Keep");
    // The address of the value's bytes, checked after the adds.
    const char* bytes = keep->Value().data();
    for (int i = 0; i < 100; ++i)
        list.Add("Name" + std::to_string(i), "T", { "v" });
    // Both the entry and its bytes stay where they were after 100 more adds, so a pointer kept to
    // an entry, as ScopedResource keeps one, still holds.
    EXPECT_EQ(list.Find("keep"), keep);
    EXPECT_EQ(list.Find("keep")->Value().data(), bytes);
}

}
