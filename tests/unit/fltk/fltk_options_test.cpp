/*
 * Checks fltk::read_options against FLTK preference files laid out in a temporary tree. Each case
 * writes an optional system and user fltk.prefs, each in its own folder from PreferenceFolders,
 * opens both with Fl_Preferences, and compares the option values read with the expected ones.
 * Every file's bytes are taken before the Fl_Preferences objects exist and again after they are
 * destroyed, so a read that makes FLTK create or rewrite a file fails the test. Cases cover absent
 * and empty files, each option from either file, the user's file over the system's, and malformed
 * or misplaced entries.
 */
#include "platform/fltk/fltk_options.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include <FL/Fl_Preferences.H>
#include <gtest/gtest.h>

#include "tests/unit/label_name.h"

namespace {

namespace fs = std::filesystem;

// The system-wide and the user's file, each in a folder of its own.
class PreferenceFolders {
public:
    // mkdtemp replaces the trailing XXXXXX in place, so the template must sit in a writable
    // buffer, m_root's own characters; if it fails, errno is thrown before either subfolder
    // exists.
    PreferenceFolders()
        : m_root((fs::temp_directory_path() / "fltk-options-XXXXXX").string())
    {
        if (!mkdtemp(m_root.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + m_root);
        fs::create_directory(system());
        fs::create_directory(user());
    }
    // The error_code overload keeps the destructor from throwing; a tree that cannot be removed is
    // left behind.
    ~PreferenceFolders()
    {
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    // A copy would be a second owner removing the same tree.
    PreferenceFolders(const PreferenceFolders&) = delete;
    PreferenceFolders& operator=(const PreferenceFolders&) = delete;

    fs::path system() const { return fs::path(m_root) / "system"; }
    fs::path user() const { return fs::path(m_root) / "user"; }

    // Every file under both folders with its bytes.
    std::map<std::string, std::string> files() const
    {
        // Keys are paths relative to the root, such as "user/fltk.prefs", so a file or folder FLTK
        // adds also changes the map; folders read as "(folder)".
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            std::ifstream file(entry.path(), std::ios::binary);
            files[fs::relative(entry.path(), m_root).string()]
                = entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(file), {}) : "(folder)";
        }
        return files;
    }

private:
    std::string m_root;
};

// Puts a header and the root group "[.]" before body, so preferences("") is a file with no options
// at all, the EmptyFiles case.
std::string preferences(const char* body)
{
    return std::string("; FLTK preferences file format 1.0\n; vendor: fltk.org\n; application: fltk\n\n[.]\n\n") + body;
}

// The cases place ArrowFocus first, VisibleFocus second and ShowTooltips fourth: by default
// ArrowFocus is off and the other four are on.
constexpr fltk::OptionValues k_defaults { 0, 1, 1, 1, 1 };

struct OptionsCase {
    const char* label;
    // An empty string still makes a file, holding only the header.
    const char* system; // the file's groups and entries; nullptr: no file
    const char* user;
    fltk::OptionValues expected;

    friend void PrintTo(const OptionsCase& row, std::ostream* out) { *out << row.label; }
};

class ReadOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(ReadOptions, FollowFltksPrecedenceAndChangeNoFile)
{
    PreferenceFolders folders;
    // The temporary ofstream is closed at the end of the statement, so the file is complete before
    // Fl_Preferences reads it.
    if (GetParam().system)
        std::ofstream(folders.system() / "fltk.prefs") << preferences(GetParam().system);
    if (GetParam().user)
        std::ofstream(folders.user() / "fltk.prefs") << preferences(GetParam().user);
    const auto before = folders.files();
    {
        Fl_Preferences system(folders.system().c_str(), "fltk.org", "fltk");
        Fl_Preferences user(folders.user().c_str(), "fltk.org", "fltk");
        // System first, then user: the user's value wins where both set one, unless it is
        // negative, as NegativeUserValueLeavesSystems shows with -1 keeping the system's 0.
        EXPECT_EQ(fltk::read_options(&system, &user), GetParam().expected);
    }
    // The roots are gone, and FLTK writes a file whose tree changed as its root goes.
    EXPECT_EQ(folders.files(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOptions,
    testing::Values(OptionsCase { "NoFiles", nullptr, nullptr, k_defaults },
        OptionsCase { "EmptyFiles", "", "", k_defaults },
        OptionsCase { "SystemSetsEach",
            "[./options]\nArrowFocus:1\nVisibleFocus:0\nDNDText:0\nShowTooltips:0\nFNFCUsesGTK:0\n", nullptr,
            { 1, 0, 0, 0, 0 } },
        OptionsCase { "UserSetsEach", nullptr,
            "[./options]\nArrowFocus:1\nVisibleFocus:0\nDNDText:0\nShowTooltips:0\nFNFCUsesGTK:0\n",
            { 1, 0, 0, 0, 0 } },
        OptionsCase { "UserOverridesSystem", "[./options]\nVisibleFocus:0\nArrowFocus:1\n",
            "[./options]\nVisibleFocus:1\n", { 1, 1, 1, 1, 1 } },
        OptionsCase { "NegativeUserValueLeavesSystems", "[./options]\nVisibleFocus:0\n",
            "[./options]\nVisibleFocus:-1\n", { 0, 0, 1, 1, 1 } },
        OptionsCase { "TextCountsAsZero", nullptr, "[./options]\nVisibleFocus:yes\n", { 0, 0, 1, 1, 1 } },
        // FLTK 1.3 parts a name from its value with a colon only.
        OptionsCase { "EqualsSignIsNoValue", nullptr, "[./options]\nVisibleFocus=0\n", k_defaults },
        OptionsCase { "OnlyTheOptionsGroupCounts", nullptr,
            "[./other]\nVisibleFocus:0\n\n[./options/nested]\nVisibleFocus:0\n", k_defaults },
        OptionsCase { "OtherGroupsBeside", nullptr,
            "[./fluid]\nrecent:/a.fl\n\n[./options]\nShowTooltips:0\n\n[./zzz]\nkey:1\n", { 0, 1, 1, 0, 1 } }),
    LabelName {});

}
