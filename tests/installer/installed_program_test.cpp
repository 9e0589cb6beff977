/*
 * Runs the press-and-expect-exact-picture check on the program an installer put into a Wine
 * prefix, whose path is read from a state file.
 */
#include <fstream>
#include <string>

#include "tests/windows/program_on_wine.h"

namespace e2e::windows {
namespace {

// Where msi_under_wine.sh found the program the installer put in the prefix.
std::string installed_program()
{
    std::ifstream file(INSTALL_STATE "/installed-program");
    std::string path;
    // Only the first line is read; if the file cannot be opened the path stays empty.
    std::getline(file, path);
    return path;
}

class InstalledProgram : public ProgramOnWine {
protected:
    InstalledProgram()
        : ProgramOnWine(installed_program().c_str())
    {
    }
};

TEST_F(InstalledProgram, PressShowsTheExactPicture)
{
    ASSERT_NO_FATAL_FAILURE(press_and_expect_exact_picture());
}

}
}
