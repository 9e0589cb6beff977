#include <string>

#include "resource_fixture.h"

namespace e2e {
namespace {

class DestroyedWindow : public ProgramOnXvfb {
protected:
    DestroyedWindow()
        : ProgramOnXvfb(RESOURCE_PROGRAM)
    {
    }
};

// Any client may destroy another's window. The program cannot show its
// window again, and its user could no longer close it: it says why and ends
// with exit code 1, neither as if its user had closed it nor silently.
TEST_F(DestroyedWindow, TheProgramSaysSoAndEndsWithCodeOne)
{
    // Once the program is idle: a request about the window that it made as
    // the window went would be refused and tell it so anyway.
    settle();
    m_session.destroy_window(m_window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs without its window";
    EXPECT_EQ(*status, ExitStatus::with_code(1));
    // A request about the window, refused before the program learns that it
    // is gone, is reported on a line of its own before this one.
    const std::string errors = m_program.standard_error();
    const std::string said = "The program's window was destroyed by another program\n";
    EXPECT_TRUE(errors.size() >= said.size() && errors.ends_with(said) && errors.find(said) == errors.size() - said.size())
        << "standard error:\n"
        << errors;
}

}
}
