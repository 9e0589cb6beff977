// Whether the environment decides accessibility, which session bus is asked
// otherwise, and where the accessibility bus is known without asking.
#include "platform/fltk/accessibility/accessibility_switch.h"
#include "platform/fltk/accessibility/known_accessibility_bus.h"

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

#include "tests/unit/label_name.h"

namespace {

// Each row gives the two variables as read, with a null pointer for an unset one. It also gives
// the decision expected, where nullopt leaves it to the session.
struct SwitchCase {
    const char* label;
    const char* resource_accessibility; // nullptr: not set
    const char* no_at_bridge;
    std::optional<bool> decided;

    // PrintTo lets GoogleTest show a failing row by its label instead of its raw bytes.
    friend void PrintTo(const SwitchCase& row, std::ostream* out) { *out << row.label; }
};

class EnvironmentSwitch : public testing::TestWithParam<SwitchCase> {};

TEST_P(EnvironmentSwitch, DecidesOnlyWhenAsked)
{
    EXPECT_EQ(fltk::accessibility::switch_from_environment(GetParam().resource_accessibility, GetParam().no_at_bridge),
        GetParam().decided);
}

// "1" on the resource switch outranks the no-bridge variable. A value that is not exactly 1 or 0,
// such as "true", is passed over, so a no-bridge value of 1 then decides false.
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
        // mkdtemp swaps the trailing XXXXXX for a unique suffix and creates the directory. It
        // keeps the space, comma and semicolon that the escaped address must encode.
        char pattern[] = "/tmp/resource-runtime, 1;XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
    }
    void TearDown() override
    {
        // −1 means listen_at_bus never ran. The socket is closed before its file goes with the
        // directory.
        if (m_socket >= 0)
            close(m_socket);
        std::filesystem::remove_all(m_directory);
    }

    void listen_at_bus()
    {
        m_socket = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(m_socket, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = m_directory + "/bus";
        // The bound must be strict so that the zeroed address still ends in NUL after the copy.
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    }

    std::string m_directory;
    int m_socket = -1;
};

TEST_F(RuntimeDirectory, TheAddressInTheEnvironmentWins)
{
    listen_at_bus();
    // A socket exists in the runtime directory, yet a set address is returned unchanged.
    EXPECT_EQ(fltk::accessibility::session_bus_address("unix:path=/run/bus", m_directory.c_str()), "unix:path=/run/bus");
}

TEST_F(RuntimeDirectory, TheUserBusSocketIsFoundWithItsPathEscaped)
{
    listen_at_bus();
    // Space, comma and semicolon would end or split the address if written as they are.
    std::string escaped = m_directory;
    // The pattern holds each of the three characters once, so one find and replace per code covers
    // the whole path.
    for (const auto& [plain, code] : { std::pair { std::string(" "), std::string("%20") }, { ",", "%2c" }, { ";", "%3b" } })
        escaped.replace(escaped.find(plain), 1, code);
    EXPECT_EQ(fltk::accessibility::session_bus_address(nullptr, m_directory.c_str()), "unix:path=" + escaped + "/bus");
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
    // A missing or relative runtime directory gives no address either.
    EXPECT_EQ(fltk::accessibility::session_bus_address(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(fltk::accessibility::session_bus_address(nullptr, "relative/dir"), std::nullopt);
}

// display_asked says whether the lookup should reach the root window. It must be read at most
// once, and not at all when the environment names a bus.
struct KnownBusCase {
    const char* label;
    const char* environment;               // AT_SPI_BUS_ADDRESS; nullptr: not set
    std::optional<std::string> on_display; // the root window's AT_SPI_BUS
    std::optional<std::string> known;
    bool display_asked;

    friend void PrintTo(const KnownBusCase& row, std::ostream* out) { *out << row.label; }
};

class KnownBusAddress : public testing::TestWithParam<KnownBusCase> {};

TEST_P(KnownBusAddress, IsTheEnvironmentsThenTheRootWindows)
{
    const KnownBusCase& row = GetParam();
    int display_asked = 0;
    // Counting calls shows whether, and how often, the lookup read the root window.
    const auto on_display = [&] {
        ++display_asked;
        return row.on_display;
    };
    EXPECT_EQ(fltk::accessibility::known_accessibility_bus(row.environment, on_display), row.known);
    // A set variable must keep the display from being read at all; otherwise it is read exactly
    // once.
    EXPECT_EQ(display_asked, row.display_asked ? 1 : 0) << "times the root window was read";
}

INSTANTIATE_TEST_SUITE_P(Cases, KnownBusAddress,
    testing::Values(KnownBusCase { "EnvironmentBeforeRootWindow", "unix:path=/run/env", "unix:path=/run/root", "unix:path=/run/env", false },
        KnownBusCase { "EnvironmentAlone", "unix:path=/run/env", std::nullopt, "unix:path=/run/env", false },
        KnownBusCase { "RootWindowWhenUnset", nullptr, "unix:path=/run/root", "unix:path=/run/root", true },
        // An empty variable, as a shell leaves after AT_SPI_BUS_ADDRESS= , names no bus.
        KnownBusCase { "RootWindowWhenEmpty", "", "unix:path=/run/root", "unix:path=/run/root", true },
        KnownBusCase { "NothingWhenEmptyAndNoRootWindow", "", std::nullopt, std::nullopt, true },
        KnownBusCase { "NothingAnywhere", nullptr, std::nullopt, std::nullopt, true }),
    LabelName());

}
