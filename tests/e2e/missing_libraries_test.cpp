#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "resource_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The program in a mount namespace of its own where ATK and its bridge are not
// installed: the system's library folder is replaced, for it alone, by one of
// links to every library but those. Its own libraries load as before.
class WithoutAtk : public testing::Test {
protected:
    static constexpr const char* k_hide = R"(set -e
libs=/usr/lib/x86_64-linux-gnu
mount --bind "$libs" "$1/system"
mount -t tmpfs none "$1/shadow"
ln -s "$1"/system/* "$1/shadow/"
rm -f "$1"/shadow/libatk-1.0.so* "$1"/shadow/libatk-bridge-2.0.so*
mount --bind "$1/shadow" "$libs"
shift
exec "$@"
)";

    WithoutAtk()
        : m_folder((fs::temp_directory_path() / "e2e-no-atk-XXXXXX").string())
    {
        if (!mkdtemp(m_folder.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + m_folder);
        fs::create_directory(fs::path(m_folder) / "system");
        fs::create_directory(fs::path(m_folder) / "shadow");
    }
    ~WithoutAtk() override
    {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    void SetUp() override
    {
        ProgramOptions probe;
        probe.arguments = { "--user", "--map-root-user", "--mount", "true" };
        Program unshare("/usr/bin/unshare", probe);
        const auto status = unshare.wait_for_exit(Deadline(k_patience));
        if (!status || *status != ExitStatus::with_code(0))
            GTEST_SKIP() << "no user and mount namespaces here: " << unshare.standard_error();
        if (!fs::exists("/usr/lib/x86_64-linux-gnu/libatk-1.0.so.0"))
            GTEST_SKIP() << "ATK's library is not where this test hides it";
    }

    std::string m_folder;
    XServer m_server;
    XSession m_session { m_server.display_name() };
};

TEST_F(WithoutAtk, AccessibilityAskedForNamesTheLibrariesAndTheirPackagesNotTheBus)
{
    ProgramOptions options = on_display(m_server.display_name());
    options.arguments = { "--user", "--map-root-user", "--mount", "/bin/sh", "-c", k_hide, "sh", m_folder, RESOURCE_PROGRAM };
    options.environment = { "RESOURCE_ACCESSIBILITY=1", "NO_AT_BRIDGE", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS",
        "XDG_RUNTIME_DIR" };
    Program program("/usr/bin/unshare", options);
    const auto window = wait_for_main_window(m_session, program, Deadline(k_patience));
    ASSERT_TRUE(window) << "no window; standard error:\n"
                        << program.standard_error();
    // The module is loaded after the first paint; once the window answers a
    // ping after it, the program has said what it has to say.
    const auto drawn = m_session.wait_for_pixels(
        *window, k_client, [](const Image& client) { return shows_button_alone(client); }, Deadline(k_patience));
    ASSERT_TRUE(drawn.matched);
    ASSERT_TRUE(m_session.round_trip(*window, k_background_spot, Deadline(k_patience)));
    m_session.request_close(*window);
    const auto status = program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    const std::string errors = program.standard_error();
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << errors;
    EXPECT_NE(errors.find("accessibility is on, but its module cannot be loaded: libatk-1.0.so.0 and "
                          "libatk-bridge-2.0.so.0 are missing; on Debian, the packages libatk1.0-0 and "
                          "libatk-bridge2.0-0 bring them"),
        std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("bus"), std::string::npos) << errors;
}

}
}
