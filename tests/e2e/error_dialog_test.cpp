#include <string_view>
#include <vector>

#include "resource_fixture.h"

namespace e2e {
namespace {

// The buttons along a dialog's bottom edge, left to right. They stand apart on
// the plain background, so each is one run of the columns that differ from it
// in the dialog's lowest band of drawn rows.
std::vector<Rect> bottom_row_buttons(const Image& dialog)
{
    const Rgb background = dialog.at(0, 0);
    const auto drawn = [&](int x, int y) { return dialog.at(x, y) != background; };
    const auto drawn_row = [&](int y) {
        for (int x = 0; x < dialog.width(); ++x)
            if (drawn(x, y))
                return true;
        return false;
    };
    int bottom = dialog.height();
    while (bottom > 0 && !drawn_row(bottom - 1))
        --bottom;
    int top = bottom;
    while (top > 0 && drawn_row(top - 1))
        --top;
    std::vector<Rect> buttons;
    for (int x = 0; x < dialog.width(); ++x) {
        bool column = false;
        for (int y = top; y < bottom && !column; ++y)
            column = drawn(x, y);
        if (!column)
            continue;
        if (!buttons.empty() && buttons.back().right() == x)
            ++buttons.back().width;
        else
            buttons.push_back({ x, top, 1, bottom - top });
    }
    return buttons;
}

// The dialog once drawn: the same pixels read twice running, with buttons.
Image drawn_dialog(XSession& session, WindowId dialog)
{
    const Rect area = session.geometry(dialog);
    Image previous;
    const XSession::Capture capture = session.wait_for_pixels(
        dialog, { 0, 0, area.width, area.height },
        [&](const Image& now) {
            const bool settled = now == previous && !bottom_row_buttons(now).empty();
            previous = now;
            return settled;
        },
        Deadline(k_patience));
    EXPECT_TRUE(capture.matched) << "the dialog was not drawn";
    return capture.image;
}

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

TEST_F(ErrorDialog, OffersTwoChoices)
{
    const WindowId dialog = open_dialog();
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(bottom_row_buttons(drawn_dialog(m_session, dialog)).size(), 2u) << "Continue and Quit";
    m_session.press_keys({ "q" });
    expect_exit_code_zero();
}

TEST_F(ErrorDialog, AltQQuits)
{
    ASSERT_NE(open_dialog(), 0u);
    m_session.press_keys({ "Alt_L", "q" });
    expect_exit_code_zero();
}

constexpr std::string_view k_no_form_message = "Form resource TFormNoForm not found. For resourceless forms CreateNew constructor "
                                               "must be used. See the global variable RequireDerivedFormResource.";

// Started from a desktop, a program that cannot make its window has no other
// way to say why it is gone: the error dialog says it, and closing it ends the
// program with code 1.
class FormWithoutDescription : public testing::Test {
protected:
    void SetUp() override
    {
        const auto dialog = m_session.wait_for_window(
            [&](WindowId w) { return m_session.process_id(w) == m_program.pid(); }, Deadline(k_patience));
        ASSERT_TRUE(dialog) << "no dialog appeared; standard error:\n"
                            << m_program.standard_error();
        m_dialog = *dialog;
    }

    void expect_exit_code_one()
    {
        const auto status = m_program.wait_for_exit(Deadline(k_patience));
        ASSERT_TRUE(status) << "the program still runs after its dialog was closed";
        EXPECT_EQ(*status, ExitStatus::with_code(1));
    }

    XServer m_server;
    XSession m_session { m_server.display_name() };
    Program m_program { RESOURCE_NO_FORM_FIXTURE, on_display(m_server.display_name()) };
    WindowId m_dialog = 0;
};

TEST_F(FormWithoutDescription, ShowsTheMessageInADialogAndOnStandardError)
{
    // Before there is a main window, the dialog is titled after the program.
    EXPECT_EQ(m_session.title(m_dialog), "resource_no_form_fixture");
    EXPECT_NE(m_program.standard_error().find(k_no_form_message), std::string::npos)
        << "the message is not on standard error while the dialog shows:\n"
        << m_program.standard_error();

    const Rect area = m_session.geometry(m_dialog);
    m_session.move_pointer(m_dialog, { area.width / 2, area.height / 2 });
    m_session.press_keys({ "Control_L", "c" });
    EXPECT_EQ(m_session.clipboard_text(Deadline(k_patience)), k_no_form_message);
    ASSERT_TRUE(m_program.running()) << "the program ended with the dialog still open";

    m_session.press_keys({ "Return" });
    expect_exit_code_one();
    EXPECT_EQ(m_session.windows_mapped(), 1) << "a window besides the dialog appeared";
}

// Nothing can go on without the window: the one way out is to close, in the
// bottom-right corner where a dialog's default stands.
TEST_F(FormWithoutDescription, OffersOnlyToCloseAndPressingItEndsWithCodeOne)
{
    const Image dialog = drawn_dialog(m_session, m_dialog);
    const std::vector<Rect> buttons = bottom_row_buttons(dialog);
    ASSERT_EQ(buttons.size(), 1u) << "the dialog offers more than one choice";
    const Rect close = buttons.front();
    EXPECT_EQ(dialog.width() - close.right(), dialog.height() - close.bottom()) << "the button is not in the corner";

    m_session.click(m_dialog, { close.x + close.width / 2, close.y + close.height / 2 });
    expect_exit_code_one();
}

TEST_F(FormWithoutDescription, ClosingTheDialogAsAWindowManagerWouldEndsTheProgramAlike)
{
    m_session.request_close(m_dialog);
    expect_exit_code_one();
}

// With no display there is nowhere to show a dialog: standard error says why.
struct NoDisplayCase {
    const char* name;
    std::vector<std::string> environment;
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const NoDisplayCase& row)
{
    return out << row.name;
}

class WithoutADisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(WithoutADisplay, StopsWithCodeOneAndSaysWhy)
{
    ProgramOptions options;
    options.environment = GetParam().environment;
    Program program(RESOURCE_PROGRAM, options);
    const auto status = program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_EQ(*status, ExitStatus::with_code(1));
    EXPECT_EQ(program.standard_error(), GetParam().message + "\n");
}

constexpr std::string_view k_no_display_message = "No X display is set: DISPLAY is empty. Start the program from a desktop "
                                                  "session, or set DISPLAY to the display to use, such as DISPLAY=:0";

INSTANTIATE_TEST_SUITE_P(Cases, WithoutADisplay,
    testing::Values(NoDisplayCase { "Unset", { "DISPLAY" }, std::string(k_no_display_message) },
        NoDisplayCase { "Empty", { "DISPLAY=" }, std::string(k_no_display_message) },
        // A display that is named but not there: its name says which.
        NoDisplayCase { "Unreachable", { "DISPLAY=:999" }, "Cannot open the X display \":999\"" }),
    [](const testing::TestParamInfo<NoDisplayCase>& row) { return std::string(row.param.name); });

}
}
