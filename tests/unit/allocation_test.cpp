// Counts allocations by replacing operator new and delete, which would hide
// mismatched new/delete pairs from AddressSanitizer in any binary it is linked
// into: so it has a binary of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "platform/resources/resource_list.h"

namespace {

TEST(ResourceList, JoinsTheValueInOneAllocation)
{
    const std::string piece(4000, 'x');
    const std::vector<std::string_view> pieces(10, piece);
    TLResourceList list;
    {
        const AllocationCounter large(piece.size());
        list.Add("Big", "BIN", pieces);
        EXPECT_EQ(large.count(), 1u);
    }
    EXPECT_EQ(list.Find("big")->Value().size(), 40000u);
}

}
