/*
 * Checks what missing_module_libraries says when it searches a list of folders for six shared
 * libraries: the ones found in no folder are named in order, followed by the Debian packages that
 * bring them. Each test spreads the libraries that are present across two folders, so a library
 * counts as there when it is found in either folder. When nothing is missing the answer is empty.
 * Otherwise the wording, which covers "is" or "are", "package" or "packages", and the commas with
 * "and" before the last item, has to match exactly.
 */
#include "platform/fltk/accessibility/module_libraries.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/label_name.h"

namespace {

namespace fs = std::filesystem;

// Their order here is the order used in the expected sentences; a library's index decides which
// folder holds it.
constexpr std::array k_sonames { "libglib-2.0.so.0", "libgobject-2.0.so.0", "libdbus-1.so.3", "libatspi.so.0",
    "libatk-1.0.so.0", "libatk-bridge-2.0.so.0" };

struct MissingCase {
    const char* label;
    std::vector<std::string> missing;
    // Empty when nothing is missing.
    const char* said; // the clause after "its module cannot be loaded: "

    friend void PrintTo(const MissingCase& row, std::ostream* out) { *out << row.label; }
};

// Two folders searched in turn, holding between them every library but the
// missing ones: one found in either is there.
class ModuleLibraries : public testing::TestWithParam<MissingCase> {
protected:
    // The path template ends in XXXXXX, which mkdtemp replaces in place through data(); a failure
    // throws, which Google Test reports as an error in the test.
    ModuleLibraries()
        : m_root((fs::temp_directory_path() / "module-libraries-XXXXXX").string())
    {
        if (!mkdtemp(m_root.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + m_root);
        for (const std::string& folder : folders())
            fs::create_directory(folder);
    }
    ~ModuleLibraries() override
    {
        std::error_code error;
        // The error_code overload is used so that cleanup in a destructor never throws.
        fs::remove_all(m_root, error);
    }

    std::vector<std::string> folders() const { return { m_root + "/first", m_root + "/second" }; }

    std::string m_root;
};

TEST_P(ModuleLibraries, NameTheMissingOnesAndTheirPackages)
{
    const std::vector<std::string>& missing = GetParam().missing;
    for (std::size_t i = 0; i < k_sonames.size(); ++i)
        if (std::find(missing.begin(), missing.end(), k_sonames[i]) == missing.end())
            std::ofstream(folders()[i % 2] + "/" + k_sonames[i]);
    EXPECT_EQ(fltk::accessibility::missing_module_libraries(folders()), GetParam().said);
}

// libglib-2.0.so.0 and libgobject-2.0.so.0 share the package libglib2.0-0, which is named once, so
// missing all six libraries names only five packages.
INSTANTIATE_TEST_SUITE_P(Cases, ModuleLibraries,
    testing::Values(MissingCase { "None", {}, "" },
        MissingCase { "Glib", { "libglib-2.0.so.0" },
            "libglib-2.0.so.0 is missing; on Debian, the package libglib2.0-0 brings it" },
        MissingCase { "GlibAndGObject", { "libglib-2.0.so.0", "libgobject-2.0.so.0" },
            "libglib-2.0.so.0 and libgobject-2.0.so.0 are missing; on Debian, the package libglib2.0-0 brings them" },
        MissingCase { "Dbus", { "libdbus-1.so.3" }, "libdbus-1.so.3 is missing; on Debian, the package libdbus-1-3 brings it" },
        MissingCase { "Atspi", { "libatspi.so.0" }, "libatspi.so.0 is missing; on Debian, the package libatspi2.0-0 brings it" },
        MissingCase { "Atk", { "libatk-1.0.so.0" }, "libatk-1.0.so.0 is missing; on Debian, the package libatk1.0-0 brings it" },
        MissingCase { "AtkBridge", { "libatk-bridge-2.0.so.0" },
            "libatk-bridge-2.0.so.0 is missing; on Debian, the package libatk-bridge2.0-0 brings it" },
        MissingCase { "ThreeOfThreePackages", { "libdbus-1.so.3", "libatspi.so.0", "libatk-bridge-2.0.so.0" },
            "libdbus-1.so.3, libatspi.so.0 and libatk-bridge-2.0.so.0 are missing; on Debian, the packages libdbus-1-3, "
            "libatspi2.0-0 and libatk-bridge2.0-0 bring them" },
        MissingCase { "All", { k_sonames.begin(), k_sonames.end() },
            "libglib-2.0.so.0, libgobject-2.0.so.0, libdbus-1.so.3, libatspi.so.0, libatk-1.0.so.0 and "
            "libatk-bridge-2.0.so.0 are missing; on Debian, the packages libglib2.0-0, libdbus-1-3, libatspi2.0-0, "
            "libatk1.0-0 and libatk-bridge2.0-0 bring them" }),
    LabelName());

}
