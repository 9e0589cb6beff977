// Whether the environment decides accessibility, and which session bus is asked otherwise.
#include "platform/fltk/accessibility/accessibility_switch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "label_name.h"

namespace {

// One row of the switch table holds the two variables as read, where a null pointer is an unset
// one, and the decision expected, where nullopt leaves it to the session.
struct SwitchCase {
    const char* label;
    const char* resource_accessibility; // nullptr: not set
    const char* no_at_bridge;
    std::optional<bool> decided;

    // GoogleTest prints a parameter through PrintTo in failure messages, so a failing row shows by
    // its label rather than as raw bytes.
    friend void PrintTo(const SwitchCase& row, std::ostream* out) { *out << row.label; }
};

class EnvironmentSwitch : public testing::TestWithParam<SwitchCase> {};

TEST_P(EnvironmentSwitch, DecidesOnlyWhenAsked)
{
    EXPECT_EQ(fltk::accessibility::switch_from_environment(GetParam().resource_accessibility, GetParam().no_at_bridge),
        GetParam().decided);
}

// Rows follow precedence: a resource switch of exactly 1 or 0 decides first, and only otherwise
// does a no-bridge value of 1 turn accessibility off. WordWithNoBridge shows this, with "true"
// passed over and "1" deciding false.
INSTANTIATE_TEST_SUITE_P(Cases, EnvironmentSwitch,
    testing::Values(SwitchCase { "NothingSet", nullptr, nullptr, std::nullopt },
        SwitchCase { "On", "1", nullptr, true },
        SwitchCase { "Off", "0", nullptr, false },
        SwitchCase { "OnWinsOverNoBridge", "1", "1", true },
        SwitchCase { "NoBridge", nullptr, "1", false },
        SwitchCase { "NoBridgeZeroIsNoRequest", nullptr, "0", std::nullopt },
        // Anything but 1 or 0 leaves it to the session, as an unset switch does.
        SwitchCase { "Empty", "", nullptr, std::nullopt },
        SwitchCase { "Word", "yes", nullptr, std::nullopt },
        SwitchCase { "TrailingText", "1x", nullptr, std::nullopt },
        SwitchCase { "WordWithNoBridge", "true", "1", false }),
    LabelName());

// A listening socket at a path, gone with the fixture.
class RuntimeDirectory : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place and creates the directory. The space,
        // comma and semicolon kept before it are the characters the escaping test needs in the
        // path.
        char pattern[] = "/tmp/resource-runtime, 1;XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
    }
    void TearDown() override
    {
        if (m_socket >= 0)
            close(m_socket);
        // Removing the whole tree also removes the socket file that bind created.
        std::filesystem::remove_all(m_directory);
    }

    void listen_at_bus()
    {
        m_socket = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(m_socket, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = m_directory + "/bus";
        // The bound is strict, so the zero-filled address keeps a terminating NUL after the copied
        // path.
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        path.copy(address.sun_path, path.size());
        // Binding creates the socket file at the directory's bus path, the entry that
        // session_bus_address looks for.
        ASSERT_EQ(bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }

    std::string m_directory;
    int m_socket = -1;
};

TEST_F(RuntimeDirectory, TheAddressInTheEnvironmentWins)
{
    listen_at_bus();
    EXPECT_EQ(fltk::accessibility::session_bus_address("unix:path=/run/bus", m_directory.c_str()), "unix:path=/run/bus");
}

TEST_F(RuntimeDirectory, TheUserBusSocketIsFoundWithItsPathEscaped)
{
    listen_at_bus();
    // Space, comma and semicolon would end or split the address if written as they are.
    std::string escaped = m_directory;
    // The pattern holds each of these characters once, so a single find and replace per code
    // covers the path.
    for (const auto& [plain, code] : { std::pair { std::string(" "), std::string("%20") }, { ",", "%2c" }, { ";", "%3b" } })
        escaped.replace(escaped.find(plain), 1, code);
    EXPECT_EQ(fltk::accessibility::session_bus_address(nullptr, m_directory.c_str()), "unix:path=" + escaped + "/bus");
    // An empty address counts as unset, so the runtime directory is asked just as for nullptr.
    EXPECT_EQ(fltk::accessibility::session_bus_address("", m_directory.c_str()), "unix:path=" + escaped + "/bus");
}

TEST_F(RuntimeDirectory, NoBusWithoutASocketToAsk)
{
    EXPECT_EQ(fltk::accessibility::session_bus_address(nullptr, m_directory.c_str()), std::nullopt);
    // A file by that name is no bus.
    {
        std::ofstream(m_directory + "/bus") << "not a socket";
    }
    EXPECT_EQ(fltk::accessibility::session_bus_address(nullptr, m_directory.c_str()), std::nullopt);
    // With no runtime directory, or a relative one, there is no place to look, and the result is
    // nullopt rather than a made-up address.
    EXPECT_EQ(fltk::accessibility::session_bus_address(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(fltk::accessibility::session_bus_address(nullptr, "relative/dir"), std::nullopt);
}

}
