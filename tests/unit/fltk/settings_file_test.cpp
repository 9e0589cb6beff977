/*
 * Checks fltk::check_settings_file, which sorts a path into readable, missing or refused and gives
 * a reason only for refused ones. Each case builds what it needs in a fresh temporary folder
 * through its make function, then checks the path named by its path field there. The cases
 * straddle k_settings_file_limit, follow links to a file, to a device and to nothing, and cover a
 * fifo, a folder and a path running through a regular file. The fixture makes and removes the
 * folder for each test, so no case sees another's files.
 */
#include "platform/fltk/settings_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using State = fltk::SettingsFile::State;

struct FileCase {
    const char* label;
    // Gets the fixture's folder; it may make nothing, as in Missing.
    std::function<void(const fs::path& folder)> make; // makes what `path` names in folder
    State state;
    // Empty for readable and missing paths.
    const char* why;                 // for a refused file
    // Only UnderARegularFile looks somewhere else.
    const char* path = "fltk.prefs"; // the file looked at, in folder

    friend void PrintTo(const FileCase& row, std::ostream* out) { *out << row.label; }
};

// Writes size bytes of 'x'; a size of 0 leaves an empty file, which still counts as readable.
void write_bytes(const fs::path& path, std::size_t size)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

class SettingsFileCheck : public testing::TestWithParam<FileCase> {
protected:
    SettingsFileCheck()
        : m_folder((fs::temp_directory_path() / "settings-file-XXXXXX").string())
    {
        // mkdtemp fills in the XXXXXX in m_folder's own buffer; on failure errno is thrown.
        if (!mkdtemp(m_folder.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + m_folder);
    }
    ~SettingsFileCheck() override
    {
        std::error_code error;
        // The error_code overload keeps the destructor from throwing.
        fs::remove_all(m_folder, error);
    }

    std::string m_folder;
};

// None of these may block, however long the file or whatever it is.
TEST_P(SettingsFileCheck, ReadsOnlySmallRegularFiles)
{
    GetParam().make(m_folder);
    // Only the path is passed, so the check must find out what is there on its own.
    const fltk::SettingsFile file = fltk::check_settings_file((fs::path(m_folder) / GetParam().path).string());
    EXPECT_EQ(file.state, GetParam().state);
    EXPECT_EQ(file.why, GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFileCheck,
    testing::Values(FileCase { "Small", [](const fs::path& at) { write_bytes(at / "fltk.prefs", 200); }, State::readable, "" },
        FileCase { "AtTheLimit", [](const fs::path& at) { write_bytes(at / "fltk.prefs", fltk::k_settings_file_limit); },
            State::readable, "" },
        FileCase { "LinkToASmallFile",
            [](const fs::path& at) {
                write_bytes(at / "kept.prefs", 200);
                // The link is followed: the small file behind it makes it readable.
                fs::create_symlink(at / "kept.prefs", at / "fltk.prefs");
            },
            State::readable, "" },
        FileCase { "Missing", [](const fs::path&) {}, State::missing, "" },
        FileCase { "Empty", [](const fs::path& at) { write_bytes(at / "fltk.prefs", 0); }, State::readable, "" },
        FileCase { "OneByteOver",
            [](const fs::path& at) { write_bytes(at / "fltk.prefs", fltk::k_settings_file_limit + 1); }, State::refused,
            "it is larger than 16 KiB" },
        FileCase { "SparseGibibyte",
            [](const fs::path& at) {
                write_bytes(at / "fltk.prefs", 1);
                // resize_file grows the file to 1 << 30 bytes without writing them, so it is
                // refused by its size alone, with the same reason as OneByteOver.
                fs::resize_file(at / "fltk.prefs", std::uintmax_t { 1 } << 30);
            },
            State::refused, "it is larger than 16 KiB" },
        FileCase { "Fifo",
            [](const fs::path& at) {
                // Opening a fifo for reading waits for a writer, so the check must refuse it
                // without reading it.
                if (mkfifo((at / "fltk.prefs").c_str(), 0600) != 0)
                    throw std::system_error(errno, std::generic_category(), "mkfifo");
            },
            State::refused, "it is not a regular file" },
        FileCase { "LinkToDevZero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at / "fltk.prefs"); },
            State::refused, "it is not a regular file" },
        FileCase { "Folder", [](const fs::path& at) { fs::create_directory(at / "fltk.prefs"); }, State::refused,
            "it is not a regular file" },
        FileCase { "DanglingLink", [](const fs::path& at) { fs::create_symlink(at / "gone", at / "fltk.prefs"); },
            State::missing, "" },
        // ~/.fltk a file, not a folder: nothing can be there, and nothing is said.
        FileCase { "UnderARegularFile", [](const fs::path& at) { write_bytes(at / ".fltk", 200); }, State::missing, "",
            ".fltk/fltk.org/fltk.prefs" }),
    [](const testing::TestParamInfo<FileCase>& row) { return std::string(row.param.label); });

}
