#include "platform/resources/executable_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/resources/resource_list.h"

namespace {

// The bytes are read in place, as one view over the pieces: the embedding must
// lay the pieces end to end, or the view would run into other data.
TEST(ExecutableResources, EachIsItsPiecesEndToEnd)
{
    std::size_t most_pieces = 0;
    for (const TExecutableResource& resource : k_executable_resources) {
        SCOPED_TRACE(std::string(resource.name));
        most_pieces = std::max(most_pieces, resource.pieces.size());
        EXPECT_EQ(resource.Bytes(), join_pieces(resource.pieces));
        for (std::size_t i = 1; i < resource.pieces.size(); ++i)
            EXPECT_EQ(resource.pieces[i].data(), resource.pieces[i - 1].data() + resource.pieces[i - 1].size()) << "piece " << i;
    }
    EXPECT_GT(most_pieces, 1u) << "no resource is large enough to show how the pieces join";
}

TEST(ExecutableResources, FoundByTypeAndNameInAnyCase)
{
    EXPECT_NE(find_executable_resource("icon", "MainIcon"), nullptr);
    EXPECT_EQ(find_executable_resource("RCDATA", "MAINICON"), nullptr);
}

}
