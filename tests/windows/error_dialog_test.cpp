/*
 * Tests the error dialogs of programs run under Wine, driving them through an X session. The
 * ErrorDialog fixture starts the error fixture program, and open_dialog presses the button and
 * finds the message box. The first test reads the box's title, owner, text and buttons through
 * probe. It then checks that Return closes the box and leaves the client pixels as at start, and
 * that a second box ends the program with code 0 on q. The second test builds its own server,
 * session and program without a fixture, and expects a dialog with no owner and exit code 1.
 */
#include <string_view>

#include "program_on_wine.h"

namespace e2e::windows {
namespace {

// The fixture's handler asks for a picture nobody registered, so every press
// ends in the error dialog: a message box owned by the form.
class ErrorDialog : public ProgramOnWine {
protected:
    ErrorDialog()
        : ProgramOnWine(RESOURCE_ERROR_FIXTURE_EXE)
    {
    }

    // Presses the button and returns the dialog it opens, with the pointer
    // over it so that it has the keyboard.
    WindowId open_dialog()
    {
        click_button();
        // Excluding m_window keeps the form itself from being taken for the dialog should its
        // title also be "Resource".
        const auto dialog = m_session.wait_for_window(
            [&](WindowId w) { return w != m_window && m_session.title(w) == "Resource"; }, Deadline(k_patience));
        if (!dialog) {
            ADD_FAILURE() << "no dialog appeared after the press";
            // A helper that returns a value cannot use ASSERT, so 0 is the failure signal callers
            // check with ASSERT_NE.
            return 0;
        }
        const Rect area = m_session.geometry(*dialog);
        // Coordinates are relative to the dialog, so this is the centre of its own area.
        m_session.move_pointer(*dialog, { area.width / 2, area.height / 2 });
        return *dialog;
    }
};

TEST_F(ErrorDialog, ShowsTheMessageGoesOnWithContinueAndEndsWithQuit)
{
    const WindowId dialog = open_dialog();
    ASSERT_NE(dialog, 0u);
    const auto said = probe({ "dialog" }, m_server.display_name());
    const auto lines = [&](const char* key) { return values_of(said, key); };
    EXPECT_EQ(lines("title"), std::vector<std::string> { "Resource" });
    EXPECT_EQ(lines("owner"), std::vector<std::string> { "form" }) << "the dialog is not modal to the form";
    EXPECT_EQ(lines("text"), std::vector<std::string> { "Resource \"Leopard2\" not found" });
    EXPECT_EQ(lines("button"), (std::vector<std::string> { "&Continue", "&Quit" }));

    // Return activates the dialog's default button, which the test expects to be Continue.
    m_session.press_keys({ "Return" });
    ASSERT_TRUE(m_session.wait_until_gone(dialog, Deadline(k_patience))) << "Continue did not close the dialog";
    settle();
    ASSERT_TRUE(m_program->running());
    const Image after = client_pixels();
    // m_start is the client area seen at set-up, so a failed load must leave no trace on the form.
    EXPECT_EQ(after, m_start) << "the window changed: " << describe_difference(after, m_start);

    ASSERT_NE(open_dialog(), 0u);
    // The ampersand in "&Quit" makes q its mnemonic, so the key alone chooses Quit.
    m_session.press_keys({ "q" });
    const auto status = m_program->wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "Quit did not end the program";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program->standard_error();
}

constexpr std::string_view k_no_form_message = "Form resource TFormNoForm not found. For resourceless forms CreateNew constructor "
                                               "must be used. See the global variable RequireDerivedFormResource.";

// A program that cannot make its window says why in a dialog titled after the
// program, and ends with code 1 once it is closed.
TEST(FormWithoutDescription, ShowsTheMessageInADialogAndEndsWithCodeOne)
{
    XServer server;
    XSession session(server.display_name());
    ProgramOptions options = on_display(server.display_name());
    options.arguments = { RESOURCE_NO_FORM_FIXTURE_EXE };
    options.environment = wine_environment();
    Program program(WINE_RUN, options);
    // Without the fixture, this wait covers Wine's whole start, so it uses the longer start
    // patience.
    const auto dialog = session.wait_for_window(
        [&](WindowId w) { return session.title(w) == "resource_no_form_fixture"; }, Deadline(k_start_patience));
    ASSERT_TRUE(dialog) << "no dialog titled after the program appeared; standard error:\n"
                        << program.standard_error();

    const auto said = probe({ "dialog" }, server.display_name());
    EXPECT_EQ(values_of(said, "text"), std::vector<std::string> { std::string(k_no_form_message) });
    EXPECT_EQ(values_of(said, "button"), std::vector<std::string> { "OK" });
    EXPECT_EQ(values_of(said, "owner"), std::vector<std::string> { "none" });
    // Seen running here, the program's exit code 1 below follows from closing the dialog, not from
    // an earlier end.
    ASSERT_TRUE(program.running()) << "the program ended with the dialog still open";

    const Rect area = session.geometry(*dialog);
    session.move_pointer(*dialog, { area.width / 2, area.height / 2 });
    session.press_keys({ "Return" });
    const auto status = program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after its dialog was closed";
    EXPECT_EQ(*status, ExitStatus::with_code(1));
}

}
}
