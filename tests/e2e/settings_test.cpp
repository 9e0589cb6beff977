#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "fltk_settings.h"
#include "private_home.h"
#include "resource_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_printer_settings = "; FLTK preferences file format 1.0\n"
                                           "; vendor: fltk.org\n"
                                           "; application: printers\n"
                                           "\n"
                                           "[.]\n"
                                           "\n"
                                           "\n"
                                           "[./postscript]\n"
                                           "\n"
                                           "printer:lp0\n";

// What is under a folder: every file and folder with its time of modification,
// and each file's bytes.
std::map<std::string, std::string> tree_of(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        if (lstat(entry.path().c_str(), &status) != 0)
            throw std::system_error(errno, std::generic_category(), "lstat " + entry.path().string());
        std::ostringstream state;
        state << "modified " << status.st_mtim.tv_sec << "." << status.st_mtim.tv_nsec;
        if (entry.is_regular_file()) {
            std::ifstream file(entry.path(), std::ios::binary);
            state << ", " << file.rdbuf();
        }
        tree[fs::relative(entry.path(), root).string()] = state.str();
    }
    return tree;
}

std::string describe(const std::map<std::string, std::string>& tree)
{
    std::string text;
    for (const auto& [path, state] : tree)
        text.append("  ").append(path).append(": ").append(state).append("\n");
    return text.empty() ? "  nothing\n" : text;
}

// The dotted focus ring runs two to three pixels inside the button's face. The
// face's own bevel there is light; the ring's dots are dark.
int focus_ring_dots(const Image& client)
{
    const Rect top_inner_rows { k_button.x + 4, k_button.y + 2, k_button.width - 8, 2 };
    return count_pixels(client.crop(top_inner_rows), [](Rgb pixel) { return pixel.luminance() < 96; });
}

struct SettingsCase {
    const char* label;
    const char* visible_focus;      // nullptr: no settings file at all
    std::optional<bool> ring_drawn; // nothing: as the system-wide file has it

    friend void PrintTo(const SettingsCase& row, std::ostream* out) { *out << row.label; }
};

// Copies of the program started at once against one home: FLTK 1.3 rewrites
// its preference files whenever it reads its options, and a copy that read
// while another rewrote wrote back an empty group. Each copy has an X server
// of its own, as copies on one server would open their windows on top of each
// other, where only the top one's pixels can be read.
class SettingsOfTheUser : public testing::TestWithParam<SettingsCase> {
protected:
    static constexpr int k_copies = 10;
    static constexpr int k_rounds = 3;

    struct Screen {
        XServer server { k_client_on_screen.right() + 32, k_client_on_screen.bottom() + 32 };
        XSession session { server.display_name() };
    };

    SettingsOfTheUser()
    {
        for (int copy = 0; copy < k_copies; ++copy)
            m_screens.push_back(std::make_unique<Screen>());
    }

    // Starts one copy on each screen, all before any has got far.
    std::vector<std::unique_ptr<Program>> start_copies() const
    {
        std::vector<std::unique_ptr<Program>> copies;
        for (const auto& screen : m_screens) {
            ProgramOptions options = on_display(screen->server.display_name());
            options.environment = { "HOME=" + m_home.path() };
            copies.push_back(std::make_unique<Program>(RESOURCE_PROGRAM, options));
        }
        return copies;
    }

    std::vector<std::unique_ptr<Screen>> m_screens;
    PrivateHome m_home;
};

TEST_P(SettingsOfTheUser, AreKeptAndInForceWhenCopiesStartAtOnce)
{
    if (GetParam().visible_focus) {
        m_home.write(".fltk/fltk.org/fltk.prefs", fltk_settings(GetParam().visible_focus));
        m_home.write(".fltk/fltk.org/printers.prefs", k_printer_settings);
    }
    const auto before = tree_of(m_home.path());

    for (int round = 0; round < k_rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        const auto copies = start_copies();
        for (int copy = 0; copy < k_copies; ++copy) {
            const Program& program = *copies[copy];
            XSession& session = m_screens[copy]->session;
            const auto window = wait_for_main_window(session, program, Deadline(k_patience));
            ASSERT_TRUE(window) << "a copy opened no window; its standard error:\n"
                                << program.standard_error();
            const auto drawn = session.wait_for_pixels(
                *window, k_client, [](const Image& client) { return shows_button_alone(client); }, Deadline(k_patience));
            ASSERT_TRUE(drawn.matched) << "a copy never showed its button alone; other pixels in "
                                       << bounding_box_of_other(drawn.image, drawn.image.at(0, 0));
            if (GetParam().ring_drawn) {
                const int dots = focus_ring_dots(drawn.image);
                if (*GetParam().ring_drawn)
                    EXPECT_GE(dots, 20) << "a copy draws no focus ring on its focused button";
                else
                    EXPECT_EQ(dots, 0) << "a copy draws the focus ring that the user's settings turn off";
            }
            session.request_close(*window);
        }
        for (const auto& program : copies) {
            const auto status = program->wait_for_exit(Deadline(k_patience));
            ASSERT_TRUE(status) << "a copy still runs after being asked to close";
            EXPECT_EQ(*status, ExitStatus::with_code(0)) << program->standard_error();
        }

        const auto after = tree_of(m_home.path());
        ASSERT_TRUE(after == before) << "the home held before the copies started:\n"
                                     << describe(before) << "and after they ended:\n"
                                     << describe(after);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsOfTheUser,
    testing::Values(SettingsCase { "VisibleFocusOff", "0", false }, SettingsCase { "VisibleFocusOn", "1", true },
        SettingsCase { "NoSettingsFile", nullptr, std::nullopt }),
    [](const testing::TestParamInfo<SettingsCase>& row) { return std::string(row.param.label); });

struct HostileFile {
    const char* label;
    std::function<void(const fs::path&)> make;
    const char* why; // what the program says of it

    friend void PrintTo(const HostileFile& row, std::ostream* out) { *out << row.label; }
};

// A settings file that reading would block on, or read for ever or for long:
// the program starts as it does without one, says once that it does not read
// it, and leaves it as it was.
class HostileSettingsFile : public testing::TestWithParam<HostileFile> {
protected:
    PrivateHome m_home;
    XServer m_server { k_client_on_screen.right() + 32, k_client_on_screen.bottom() + 32 };
    XSession m_session { m_server.display_name() };
};

TEST_P(HostileSettingsFile, IsLeftUnreadAndAlone)
{
    const fs::path file = fs::path(m_home.path()) / ".fltk/fltk.org/fltk.prefs";
    fs::create_directories(file.parent_path());
    GetParam().make(file);
    const std::string before = state_of(file);

    ProgramOptions options = on_display(m_server.display_name());
    options.environment = { "HOME=" + m_home.path() };
    Program program(RESOURCE_PROGRAM, options);
    const auto window = wait_for_main_window(m_session, program, Deadline(k_patience));
    ASSERT_TRUE(window) << "no window within " << k_patience.count() << " s; standard error:\n"
                        << program.standard_error();
    const auto drawn = m_session.wait_for_pixels(
        *window, k_client, [](const Image& client) { return shows_button_alone(client); }, Deadline(k_patience));
    ASSERT_TRUE(drawn.matched) << "the window never showed its button alone";
    m_session.request_close(*window);
    const auto status = program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    const std::string errors = program.standard_error();
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << errors;

    EXPECT_EQ(state_of(file), before);
    const std::string said = file.string() + " are not read, as " + GetParam().why;
    std::size_t lines = 0;
    for (std::size_t at = errors.find(said); at != std::string::npos; at = errors.find(said, at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << "standard error:\n"
                         << errors;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSettingsFile,
    testing::Values(
        HostileFile { "Fifo",
            [](const fs::path& path) {
                if (mkfifo(path.c_str(), 0600) != 0)
                    throw std::system_error(errno, std::generic_category(), "mkfifo");
            },
            "it is not a regular file" },
        HostileFile { "LinkToDevZero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
            "it is not a regular file" },
        HostileFile { "SparseGibibyte",
            [](const fs::path& path) {
                std::ofstream(path, std::ios::binary) << "; FLTK preferences file format 1.0\n";
                fs::resize_file(path, std::uintmax_t { 1 } << 30);
            },
            "it is larger than 16 KiB" }),
    [](const testing::TestParamInfo<HostileFile>& row) { return std::string(row.param.label); });

}
}
