#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <tuple>

#include <sys/stat.h>

#include "fltk_settings.h"
#include "private_home.h"
#include "resource_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

struct PrinterSettingsFile {
    const char* label;
    std::function<void(const fs::path&)> make;

    friend void PrintTo(const PrinterSettingsFile& row, std::ostream* out) { *out << row.label; }
};

// FLTK's printer settings made into a file that reading would block on, or
// read for ever or for long, with the user's own FLTK settings as they should
// be. FLTK's shared library reads the printer settings in a static
// constructor, before the program's code runs, so only what is linked decides.
// With accessibility on, its module is loaded after the first paint: a module
// that brought an FLTK of its own would read them then.
class HostilePrinterSettings : public testing::TestWithParam<std::tuple<PrinterSettingsFile, bool>> {
protected:
    PrivateHome m_home;
    XServer m_server { k_client_on_screen.right() + 32, k_client_on_screen.bottom() + 32 };
    XSession m_session { m_server.display_name() };
};

TEST_P(HostilePrinterSettings, NeitherHoldTheStartNorAreTouched)
{
    const auto& [file, accessibility] = GetParam();
    const fs::path folder = fs::path(m_home.path()) / ".fltk/fltk.org";
    const fs::path settings = folder / "fltk.prefs";
    const fs::path printers = folder / "printers.prefs";
    m_home.write(".fltk/fltk.org/fltk.prefs", fltk_settings("1"));
    file.make(printers);
    PrivateHome::date_in_the_past(printers);
    PrivateHome::date_in_the_past(folder);
    const std::string printers_before = state_of(printers, true);
    const std::string folder_before = state_of(folder, false);
    // The program reads the user's FLTK settings, and only reads them.
    const std::string settings_before = state_of(settings, false);

    ProgramOptions options = on_display(m_server.display_name());
    options.environment = { "HOME=" + m_home.path(), "NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR" };
    if (accessibility) {
        // A bus that is not there: the bridge is loaded and started, and says it cannot reach it.
        options.environment.insert(options.environment.end(),
            { "RESOURCE_ACCESSIBILITY=1", "AT_SPI_BUS_ADDRESS=unix:path=" + m_home.path() + "/no-bus" });
#ifdef E2E_SANITIZED
        // The bridge then leaks what it copied; the suppression names its
        // frame, which only the slow unwinder reaches through GLib.
        const char* leaks = std::getenv("LSAN_OPTIONS");
        options.environment.push_back(std::string("LSAN_OPTIONS=") + (leaks ? leaks : "") + ":fast_unwind_on_malloc=0");
#endif
    } else {
        options.environment.emplace_back("RESOURCE_ACCESSIBILITY=0");
    }
    Program program(RESOURCE_PROGRAM, options);
    const auto window = wait_for_main_window(m_session, program, Deadline(k_patience));
    ASSERT_TRUE(window) << "no window within " << k_patience.count() << " s; standard error:\n"
                        << program.standard_error();
    const auto drawn = m_session.wait_for_pixels(
        *window, k_client, [](const Image& client) { return shows_button_alone(client); }, Deadline(k_patience));
    ASSERT_TRUE(drawn.matched) << "the window never showed its button alone";
    // After the first paint, and the module's loading when it is asked for.
    ASSERT_TRUE(m_session.round_trip(*window, k_background_spot, Deadline(k_patience)))
        << "the program stopped answering after its first paint; standard error:\n"
        << program.standard_error();
    m_session.request_close(*window);
    const auto status = program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    const std::string errors = program.standard_error();
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << errors;
    if (accessibility) {
        EXPECT_NE(errors.find("accessibility is on, but the accessibility bus cannot be reached"), std::string::npos)
            << "the module did not run; standard error:\n"
            << errors;
    }

    EXPECT_EQ(state_of(printers, true), printers_before) << "the printer settings were read or changed";
    EXPECT_EQ(state_of(folder, false), folder_before) << "something was made or removed beside them";
    EXPECT_EQ(state_of(settings, false), settings_before) << "the user's FLTK settings were rewritten";
    EXPECT_EQ(bytes_of(settings), fltk_settings("1")) << "the user's FLTK settings were changed";
}

INSTANTIATE_TEST_SUITE_P(Files, HostilePrinterSettings,
    testing::Combine(testing::Values(
                         PrinterSettingsFile { "Fifo",
                             [](const fs::path& path) {
                                 if (mkfifo(path.c_str(), 0600) != 0)
                                     throw std::system_error(errno, std::generic_category(), "mkfifo");
                             } },
                         PrinterSettingsFile { "LinkToDevZero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); } },
                         PrinterSettingsFile { "SparseGibibyte",
                             [](const fs::path& path) {
                                 std::ofstream(path, std::ios::binary) << "; FLTK preferences file format 1.0\n";
                                 fs::resize_file(path, std::uintmax_t { 1 } << 30);
                             } }),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<PrinterSettingsFile, bool>>& row) {
        return std::string(std::get<0>(row.param).label) + (std::get<1>(row.param) ? "WithAccessibility" : "");
    });

}
}
