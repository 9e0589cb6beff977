#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/address_sanitizer.h"
#include "tests/e2e/program.h"
#include "tests/unit/label_name.h"

namespace {

using namespace std::chrono_literals;

// How malloc served the warm-up's thread, as warm_up_probe prints it.
struct Heaps {
    int arenas = 0;
    unsigned long mapped_blocks = 0;
};

// The warm-up run with `room` MiB of address space left beyond what the
// process holds as it starts it; no limit when nothing is given.
Heaps warm_up_with_room(std::optional<unsigned> room)
{
    e2e::ProgramOptions options;
    if (room)
        options.arguments = { std::to_string(*room) };
    e2e::Program probe(WARM_UP_PROBE, options);
    const auto status = probe.wait_for_exit(e2e::Deadline(60s));
    if (!status || *status != e2e::ExitStatus::with_code(0)) {
        ADD_FAILURE() << "warm_up_probe did not end well; standard error:\n"
                      << probe.standard_error();
        return {};
    }
    Heaps heaps;
    std::istringstream(probe.standard_output()) >> heaps.arenas >> heaps.mapped_blocks;
    return heaps;
}

struct RoomCase {
    const char* label;
    unsigned room; // MiB
    bool own_arena;

    friend void PrintTo(const RoomCase& row, std::ostream* out) { *out << row.label; }
};

class WarmUpUnderALimit : public testing::TestWithParam<RoomCase> {
protected:
    void SetUp() override
    {
        if (e2e::k_address_sanitizer)
            GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow";
    }
};

// A thread's own malloc arena is a reservation of 128 MiB (64 MiB, aligned to
// its size), made after the thread's stack (8 MiB by default) is mapped.
// Where the room is short of both, glibc would try to make one at each of the
// thread's allocations and serve each from a mapping of its own, thousands of
// them (seconds of start-up): the threads must share the main heap instead.
// Where the room is there, the thread has an arena, as without a limit. The
// rooms straddle each size.
TEST_P(WarmUpUnderALimit, SharesTheMainHeapUnlessThereIsRoomForAnArena)
{
    const Heaps unlimited = warm_up_with_room(std::nullopt);
    ASSERT_EQ(unlimited.arenas, 2) << "without a limit the thread has no arena of its own";
    const Heaps limited = warm_up_with_room(GetParam().room);
    EXPECT_EQ(limited.arenas, GetParam().own_arena ? 2 : 1);
    EXPECT_LE(limited.mapped_blocks, unlimited.mapped_blocks) << "blocks each in a mapping of its own";
}

INSTANTIATE_TEST_SUITE_P(Rooms, WarmUpUnderALimit,
    testing::Values(RoomCase { "ShortOfHalfAnArena", 32, false }, RoomCase { "BetweenHalfAndAWholeArena", 96, false },
        RoomCase { "RoomForAnArenaButNotTheThreadsStack", 132, false }, RoomCase { "ForAnArenaAndTheThreadsStack", 192, true }),
    LabelName());

}
