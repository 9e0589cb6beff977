#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "fake_bus.h"
#include "resource_fixture.h"

// A session bus that hangs must never hold the window: the program asks it
// from the event loop and goes on answering the window manager meanwhile.
namespace e2e {
namespace {

// What the test exists to catch is a window held by a call to a bus that does
// not answer: the bridge's own question waits 25 s, the address question 5 s.
// A machine busy with other tests has delayed an answer past 100 ms; two
// seconds is twenty times that, and still under half the shortest freeze.
constexpr auto k_ping_answer = 2s;
constexpr auto k_ping_spacing = 10ms;
// Long enough for the program to have tried the full queue many times over.
constexpr auto k_queue_full_for = 1s;
// The program waits this long for the accessibility bus's address, then says so.
constexpr auto k_address_patience = 5s;

constexpr std::string_view k_unreachable = "resource: accessibility is on, but the accessibility bus cannot be reached\n";

// When the fake bus begins to accept connections.
enum class Serves {
    at_once,
    later, // once its queue has been full for a while
    never,
};

struct HungCase {
    const char* name;
    bool forced_on; // RESOURCE_ACCESSIBILITY=1: the program asks where the accessibility bus is
    Serves serves;
    const char* awaited;   // the method the program asks once served; nothing: none awaited
    bool says_unreachable; // the one line on standard error
};

std::ostream& operator<<(std::ostream& out, const HungCase& row)
{
    return out << row.name;
}

// Made before the program, which is given its address.
struct FakeBusFirst {
    explicit FakeBusFirst(Serves serves)
    {
        if (serves == Serves::at_once)
            m_bus.serve();
    }

    FakeBus m_bus;
};

class HungSessionBus : public FakeBusFirst, public ProgramOnXvfb, public testing::WithParamInterface<HungCase> {
protected:
    HungSessionBus()
        : FakeBusFirst(GetParam().serves)
        , ProgramOnXvfb(RESOURCE_PROGRAM, environment(), "", k_unscaled)
    {
    }

    std::vector<std::string> environment() const
    {
        // No accessibility bus known beforehand, and no bridge kept out.
        return { "DBUS_SESSION_BUS_ADDRESS=" + m_bus.address(), "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE",
            GetParam().forced_on ? "RESOURCE_ACCESSIBILITY=1" : "RESOURCE_ACCESSIBILITY" };
    }

    // Pings the window again and again until `done` holds or the deadline
    // passes; false as soon as a ping goes unanswered for too long.
    bool keep_answering(const std::function<bool()>& done, const Deadline& deadline)
    {
        while (!deadline.passed() && !done()) {
            const Clock::time_point sent = Clock::now();
            if (!m_session.answers_ping(m_window, Deadline(k_ping_answer))) {
                m_late = Clock::now() - sent;
                return false;
            }
            ++m_pings;
            // Between two pings, a moment watching the bus; a window manager
            // does not ping back to back either.
            m_bus.wait_for_calls_beyond(m_bus.calls().size(), Deadline(k_ping_spacing));
        }
        return true;
    }

    std::string late() const
    {
        return "a ping went unanswered for " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(m_late).count())
            + " ms, after " + std::to_string(m_pings) + " answered in time; standard error:\n" + m_program.standard_error();
    }

    bool said_unreachable() const { return m_program.standard_error().find(k_unreachable) != std::string::npos; }

    long m_pings = 0;
    Clock::duration m_late {};
};

TEST_P(HungSessionBus, NeverHoldsTheWindow)
{
    const HungCase& row = GetParam();
    if (row.serves != Serves::at_once) {
        ASSERT_TRUE(m_bus.queue_full()) << "the fake bus's queue has room";
        ASSERT_TRUE(keep_answering([] { return false; }, Deadline(k_queue_full_for))) << late();
    }
    if (row.serves == Serves::later)
        m_bus.serve();
    const auto finished = [&] {
        const std::vector<std::string> calls = m_bus.calls();
        return (row.awaited == nullptr || std::find(calls.begin(), calls.end(), row.awaited) != calls.end())
            && (!row.says_unreachable || said_unreachable());
    };
    ASSERT_TRUE(keep_answering(finished, Deadline(k_address_patience + k_patience))) << late();
    ASSERT_TRUE(finished()) << "the bus was asked " << testing::PrintToString(m_bus.calls()) << "; standard error:\n"
                            << m_program.standard_error();
    if (!row.says_unreachable) {
        EXPECT_FALSE(said_unreachable()) << m_program.standard_error();
    }

    m_session.request_close(m_window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program.standard_error();
}

INSTANTIATE_TEST_SUITE_P(Buses, HungSessionBus,
    testing::Values(
        // The session is asked whether to turn accessibility on once the bus accepts.
        HungCase { "QueueFullThenServing", false, Serves::later, "GetAll", false },
        // The launcher never says where the accessibility bus is.
        HungCase { "AddressNeverAnswered", true, Serves::at_once, "GetAddress", true },
        // Nor can it be asked: the bus never accepts.
        HungCase { "AddressNeverAsked", true, Serves::never, nullptr, true }),
    [](const testing::TestParamInfo<HungCase>& row) { return std::string(row.param.name); });

}
}
