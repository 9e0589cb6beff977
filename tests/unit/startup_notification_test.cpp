// What the backend tells a launcher: the ID it takes from the environment and
// the "remove" message it sends for it.
#include "platform/fltk/startup_notification.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(StartupId, IsTakenOnceAndLeavesTheEnvironment)
{
    // The last argument 1 overwrites any ID the process already has.
    ASSERT_EQ(setenv("DESKTOP_STARTUP_ID", "launcher 1_TIME2", 1), 0);
    EXPECT_EQ(fltk::take_startup_id(), "launcher 1_TIME2");
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr) << "a program started later would claim the ID";
    // Once taken, the variable is gone, so a second take finds nothing.
    EXPECT_EQ(fltk::take_startup_id(), std::nullopt);

    ASSERT_EQ(setenv("DESKTOP_STARTUP_ID", "", 1), 0);
    // An empty ID is also taken out of the environment, as the next check shows.
    EXPECT_EQ(fltk::take_startup_id(), std::nullopt) << "an empty ID is no ID";
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
}

struct MessageCase {
    const char* label;
    const char* id;
    const char* message;

    friend void PrintTo(const MessageCase& row, std::ostream* out) { *out << row.label; }
};

class StartupRemoveMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(StartupRemoveMessage, QuotesTheIdOnlyWhereItMust)
{
    EXPECT_EQ(fltk::startup_remove_message(GetParam().id), GetParam().message);
}

// In these rows the ID is quoted when it holds a space, a quote or a backslash. Inside the quotes,
// each quote and each backslash gets a backslash before it, so C:\x becomes "C:\\x". '=' and ':'
// leave the ID bare.
INSTANTIATE_TEST_SUITE_P(Cases, StartupRemoveMessage,
    testing::Values(MessageCase { "Plain", "host-1234-5_TIME678", "remove: ID=host-1234-5_TIME678" },
        MessageCase { "Space", "a b", R"(remove: ID="a b")" },
        MessageCase { "Quote", R"(say"hi")", R"(remove: ID="say\"hi\"")" },
        MessageCase { "Backslash", R"(C:\x)", R"(remove: ID="C:\\x")" },
        MessageCase { "EqualsAndColonNeedNothing", "k=v:w", "remove: ID=k=v:w" }));

}
