// The connection to a session bus, served from FLTK's event loop, against a
// bus of the test's own on a local socket: what it writes, and that it leaves
// the loop alone once there is nothing to do, whether the bus stays or goes.
#include "platform/fltk/accessibility/bus_connection.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "platform/fltk/accessibility/dbus_wire.h"
#include "tests/unit/label_name.h"

namespace {

using fltk::accessibility::BusConnection;
using Clock = std::chrono::steady_clock;

// Bounds a wait for what happens at once; it only matters when it never does.
constexpr auto k_patience = std::chrono::seconds(10);
// The bus's first line, letting the client in.
constexpr std::string_view k_greeting = "OK 0123456789abcdef0123456789abcdef\r\n";

const fltk::dbus::Call k_hello { "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", std::nullopt, 0 };
const fltk::dbus::Call k_question { "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll", "org.a11y.Status",
    fltk::dbus::k_no_auto_start };

class HeardListener final : public BusConnection::Listener {
public:
    void received(const fltk::dbus::Message&) override { ++m_received; }
    void lost() override { ++m_lost; }

    int m_received = 0;
    int m_lost = 0;
};

// A bus that listens on a socket in a directory of its own and takes one client.
class OwnBus : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/resource-bus-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(m_listener, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = m_directory + "/bus";
        path.copy(static_cast<char*>(address.sun_path), sizeof(address.sun_path) - 1);
        ASSERT_EQ(bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
        ASSERT_EQ(listen(m_listener, 4), 0);

        std::string error;
        m_connection = BusConnection::open("unix:path=" + path, m_heard, error);
        ASSERT_TRUE(m_connection) << error;
        // A local connect completes into the queue at once, so this does not wait.
        m_client = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        ASSERT_GE(m_client, 0);
    }

    void TearDown() override
    {
        m_connection.reset();
        if (m_client >= 0)
            close(m_client);
        if (m_listener >= 0)
            close(m_listener);
        std::filesystem::remove_all(m_directory);
    }

    // Serves the event loop, and reads what the client wrote, until `done`.
    bool serve_until(const std::function<bool()>& done)
    {
        const Clock::time_point deadline = Clock::now() + k_patience;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            Fl::wait(0.01);
            take_what_was_written();
        }
        return true;
    }

    // The client's whole output for the calls it was asked to make.
    static std::string written_for(std::initializer_list<fltk::dbus::Call> calls)
    {
        std::string bytes = fltk::dbus::sign_in(getuid());
        std::uint32_t serial = 0;
        for (const fltk::dbus::Call& call : calls)
            bytes += fltk::dbus::method_call(++serial, call);
        return bytes;
    }

    void take_what_was_written()
    {
        std::array<char, 4096> chunk {};
        while (m_client >= 0) {
            const ssize_t count = read(m_client, chunk.data(), chunk.size());
            if (count <= 0)
                return;
            m_written.append(chunk.data(), static_cast<std::size_t>(count));
        }
    }

    void send_to_client(std::string_view bytes) const
    {
        ASSERT_EQ(send(m_client, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    // Once the client has taken in what was there, nothing wakes the event
    // loop: a connection that still watched a socket ready for it would be
    // served again at every turn, and keep the process busy while it waits.
    static bool loop_goes_quiet()
    {
        constexpr int k_turns_to_take_in = 16;
        int turn = 0;
        while (Fl::wait(0) > 0)
            if (++turn == k_turns_to_take_in)
                return false;
        for (int quiet = 0; quiet < 3; ++quiet)
            if (Fl::wait(0) > 0)
                return false;
        return true;
    }

    std::string m_directory;
    int m_listener = -1;
    int m_client = -1;
    HeardListener m_heard;
    std::unique_ptr<BusConnection> m_connection;
    std::string m_written;
};

TEST_F(OwnBus, WritesItsCallsInOrderThenStopsWatchingTheSocket)
{
    m_connection->call(k_question);
    const std::string expected = written_for({ k_hello, k_question });
    ASSERT_TRUE(serve_until([&] { return m_written.size() >= expected.size(); }))
        << "the client wrote " << m_written.size() << " of " << expected.size() << " bytes";
    EXPECT_EQ(m_written, expected);
    send_to_client(k_greeting);
    EXPECT_TRUE(loop_goes_quiet()) << "the connection keeps the event loop busy with nothing to write";
    EXPECT_EQ(m_heard.m_lost, 0);
}

struct EndCase {
    const char* label;
    std::string said; // by the bus before it ends its side
    int received;     // messages the listener hears

    friend void PrintTo(const EndCase& row, std::ostream* out) { *out << row.label; }
};

class BusEnds : public OwnBus, public testing::WithParamInterface<EndCase> {};

TEST_P(BusEnds, TheConnectionIsLostOnceAndLeavesTheLoopAlone)
{
    const std::string expected = written_for({ k_hello });
    ASSERT_TRUE(serve_until([&] { return m_written.size() >= expected.size(); }));
    send_to_client(GetParam().said);
    close(m_client);
    m_client = -1;

    ASSERT_TRUE(serve_until([&] { return m_heard.m_lost > 0; })) << "the client takes the connection for open still";
    EXPECT_TRUE(loop_goes_quiet()) << "the connection is still watched after the bus went";
    // Calls after the end go nowhere and tell nothing.
    m_connection->call(k_question);
    EXPECT_TRUE(loop_goes_quiet());
    EXPECT_EQ(m_heard.m_lost, 1);
    EXPECT_EQ(m_heard.m_received, GetParam().received);
}

// A message from the bus; any but the answer to Hello reaches the listener.
std::string a_message()
{
    return fltk::dbus::method_call(5, k_question);
}

INSTANTIATE_TEST_SUITE_P(Cases, BusEnds,
    testing::Values(EndCase { "BeforeItsGreeting", "", 0 }, EndCase { "AfterItsGreeting", std::string(k_greeting), 0 },
        EndCase { "InAMessage", std::string(k_greeting) + a_message().substr(0, 20), 0 },
        EndCase { "AfterAMessage", std::string(k_greeting) + a_message(), 1 }),
    LabelName());

}
