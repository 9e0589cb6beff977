// What the backend tells a launcher: the ID it takes from the environment and
// the "remove" message it sends for it.
#include "platform/fltk/startup_notification.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(StartupId, IsTakenOnceAndLeavesTheEnvironment)
{
    ASSERT_EQ(setenv("DESKTOP_STARTUP_ID", "launcher 1_TIME2", 1), 0);
    EXPECT_EQ(fltk::take_startup_id(), "launcher 1_TIME2");
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr) << "a program started later would claim the ID";
    EXPECT_EQ(fltk::take_startup_id(), std::nullopt);

    ASSERT_EQ(setenv("DESKTOP_STARTUP_ID", "", 1), 0);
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

INSTANTIATE_TEST_SUITE_P(Cases, StartupRemoveMessage,
    testing::Values(MessageCase { "Plain", "host-1234-5_TIME678", "remove: ID=host-1234-5_TIME678" },
        MessageCase { "Space", "a b", R"(remove: ID="a b")" },
        MessageCase { "Quote", R"(say"hi")", R"(remove: ID="say\"hi\"")" },
        MessageCase { "Backslash", R"(C:\x)", R"(remove: ID="C:\\x")" },
        MessageCase { "EqualsAndColonNeedNothing", "k=v:w", "remove: ID=k=v:w" }));

// A launcher reads pieces until one holds a NUL: without it the message never
// ends, and the launcher goes on showing the program as starting.
TEST(StartupMessagePieces, EndWithTheMessagesNulInTheFewestWholePieces)
{
    constexpr std::size_t piece = fltk::k_startup_message_piece;
    // "remove: ID=" is 11 bytes: around one, two and three whole pieces.
    for (const std::size_t id_length : { 0U, 8U, 9U, 10U, 28U, 29U, 30U, 49U }) {
        const std::string message = fltk::startup_remove_message(std::string(id_length, 'i'));
        SCOPED_TRACE(std::to_string(message.size()) + " bytes");
        const std::string pieces = fltk::startup_message_pieces(message);
        EXPECT_EQ(pieces.size() % piece, 0U) << "not whole pieces";
        ASSERT_GT(pieces.size(), message.size()) << "no room for the terminating NUL";
        EXPECT_EQ(pieces.substr(0, message.size()), message);
        EXPECT_EQ(pieces.find_first_not_of('\0', message.size()), std::string::npos) << "the padding is not NULs";
        EXPECT_LE(pieces.size(), message.size() + piece) << "a piece more than the message and its NUL take";
    }
}

}
