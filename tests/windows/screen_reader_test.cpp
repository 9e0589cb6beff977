#include <iostream>

#include "program_on_wine.h"

namespace e2e::windows {
namespace {

class ScreenReader : public ProgramOnWine {
protected:
    ScreenReader()
        : ProgramOnWine(RESOURCE_EXE)
    {
    }
};

// The native button is seen through MSAA with no code of the program's: a
// client finds it from the form's window and does its default action, and the
// picture appears as after a click.
TEST_F(ScreenReader, PressesTheButtonThroughMsaa)
{
    int exit_code = -1;
    const std::string transcript = run_to_end({ MSAA_PRESS }, m_server.display_name(), &exit_code);
    std::cout << "What oleacc answered:\n"
              << transcript;
    RecordProperty("oleacc", transcript);
    ASSERT_NE(transcript.find("AccessibleObjectFromWindow 0x00000000"), std::string::npos) << "no client object for the form";
    ASSERT_NE(transcript.find("name \"Загрузить\""), std::string::npos) << "the button was not found by its name";
    // Wine 8's oleacc gives a button's client object the client's role and
    // does no default action (E_NOTIMPL); Windows gives push button and "Press".
    if (exit_code != 0 && transcript.find("accDoDefaultAction 0x80004001") != std::string::npos)
        GTEST_SKIP() << "this oleacc implements no default action for the button:\n"
                     << transcript;
    ASSERT_EQ(exit_code, 0) << transcript;
    expect_picture_shown();
}

}
}
