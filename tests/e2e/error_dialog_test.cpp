#include "resource_fixture.h"

namespace e2e {
namespace {

// The fixture's handler asks for a resource that does not exist, so every click
// ends in the application's error dialog.
class ErrorDialog : public ProgramOnXvfb {
protected:
    ErrorDialog()
        : ProgramOnXvfb(RESOURCE_ERROR_FIXTURE)
    {
    }

    // Clicks the button and returns the dialog that the click opens, with the
    // pointer over it so that it has the keyboard.
    WindowId open_dialog()
    {
        click_button();
        const auto dialog = m_session.wait_for_window([&](WindowId w) { return w != m_window && owned_by_program(w); }, Deadline(k_patience));
        if (!dialog) {
            ADD_FAILURE() << "no dialog appeared after the click";
            return 0;
        }
        EXPECT_EQ(m_session.transient_for(*dialog), m_window) << "the dialog does not belong to the main window";
        EXPECT_EQ(m_session.title(*dialog), "Resource");
        const Rect area = m_session.geometry(*dialog);
        m_session.move_pointer(*dialog, { area.width / 2, area.height / 2 });
        return *dialog;
    }

    void expect_exit_code_zero()
    {
        const auto status = m_program.wait_for_exit(Deadline(k_patience));
        ASSERT_TRUE(status) << "the program still runs";
        EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program.standard_error();
    }
};

TEST_F(ErrorDialog, ShowsTheMessageGoesOnWithContinueAndEndsWithQuit)
{
    const WindowId dialog = open_dialog();
    ASSERT_NE(dialog, 0u);
    m_session.press_keys({ "Control_L", "c" });
    EXPECT_EQ(m_session.clipboard_text(Deadline(k_patience)), "Resource \"Leopard2\" not found");

    m_session.press_keys({ "Return" });
    ASSERT_TRUE(m_session.wait_until_gone(dialog, Deadline(k_patience))) << "Continue did not close the dialog";
    settle();
    ASSERT_TRUE(m_program.running());
    const Image picture_area = m_session.capture(m_window, k_picture);
    const Image empty = m_start.crop(k_picture);
    EXPECT_EQ(picture_area, empty) << "the picture area changed: " << describe_difference(picture_area, empty);

    ASSERT_NE(open_dialog(), 0u);
    m_session.press_keys({ "q" });
    expect_exit_code_zero();
}

TEST_F(ErrorDialog, AltQQuits)
{
    ASSERT_NE(open_dialog(), 0u);
    m_session.press_keys({ "Alt_L", "q" });
    expect_exit_code_zero();
}

TEST(FormWithoutDescription, StopsWithTheMessageBeforeAnyWindow)
{
    const XServer server;
    XSession session(server.display_name());
    Program program(RESOURCE_NO_FORM_FIXTURE, on_display(server.display_name()));
    const auto status = program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_EQ(*status, ExitStatus::with_code(1));
    EXPECT_EQ(session.windows_mapped(), 0) << "a window appeared before the program stopped";
    const std::string message = "Form resource TFormNoForm not found. For resourceless forms CreateNew constructor "
                                "must be used. See the global variable RequireDerivedFormResource.";
    const std::string error = program.standard_error();
    EXPECT_NE(error.find(message), std::string::npos) << "standard error:\n"
                                                      << error;
}

}
}
