#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/exception.h"
#include "recording_window_system.h"
#include "src/unit1.h"
#include "tests/unit/label_name.h"

namespace {

using Calls = std::vector<std::string>;

// The program's window, read from its description and owned by an application
// of the test's own, so that nothing process-wide changes.
struct Shown {
    Shown()
    {
        application.CreateForm(form);
        form->Show();
    }

    recording::ScopedLog log;
    TApplication application;
    TForm1* form = nullptr;
};

// What showing the program's window asks of the window system.
Calls shown_calls()
{
    return {
        "Form1 create 480,218 191x228 'Resource'",
        "Image1 create 0,0 176x154",
        "Button1 create 56,176 75x25 'Загрузить'",
        "Form1 show",
        "Button1 focus",
    };
}

TEST(WindowSystemSeam, ShowingAFormMakesItsPeersAndFocusesItsButton)
{
    Shown shown;
    EXPECT_EQ(shown.log->calls, shown_calls());
    EXPECT_TRUE(shown.form->Visible());

    shown.log->calls.clear();
    shown.form->Show();
    EXPECT_EQ(shown.log->calls, Calls {}) << "a shown form is shown once";

    shown.form->Hide();
    // The controls' peers live inside the window's: they go first.
    EXPECT_EQ(shown.log->calls, (Calls { "Image1 destroy", "Button1 destroy", "Form1 hide", "Form1 destroy" }));
    EXPECT_FALSE(shown.form->Visible());
}

TEST(WindowSystemSeam, ChangesReachThePeersOnlyWhileShown)
{
    Shown shown;
    shown.log->calls.clear();
    shown.form->Button1->SetCaption("Снова");
    shown.form->Button1->SetCaption("Снова");
    shown.form->SetCaption("Other");
    shown.form->SetBounds(10, 20, 300, 400);
    shown.form->Image1->SetLeft(5);
    EXPECT_EQ(shown.log->calls, (Calls {
                                    "Button1 update 56,176 75x25 'Снова'",
                                    "Form1 update 480,218 191x228 'Other'",
                                    "Form1 update 10,20 300x400 'Other'",
                                    "Image1 update 5,0 176x154",
                                }));

    shown.form->Hide();
    shown.log->calls.clear();
    shown.form->Button1->SetCaption("Hidden");
    shown.form->Image1->Invalidate();
    EXPECT_EQ(shown.log->calls, Calls {});
}

TEST(WindowSystemSeam, EachLoadOfThePictureRepaintsTheImage)
{
    Shown shown;
    shown.log->calls.clear();
    TButton& button = *shown.form->Button1;
    shown.application.Dispatch(button, [&button] { button.Click(); });
    // AutoSize: the image takes the picture's size, then paints it.
    EXPECT_EQ(shown.log->calls, (Calls { "Image1 update 0,0 142x128", "Image1 invalidate" }));

    shown.log->calls.clear();
    shown.application.Dispatch(button, [&button] { button.Click(); });
    EXPECT_EQ(shown.log->calls, Calls { "Image1 invalidate" }) << "the same size: a repaint alone";
    EXPECT_TRUE(shown.log->dialogs.empty());
}

struct KeyCase {
    const char* label;
    bool is_default;
    bool is_cancel;
    TDialogKey key;
    bool pressed;

    friend void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.label; }
};

class DialogKey : public testing::TestWithParam<KeyCase> {};

TEST_P(DialogKey, PressesTheButtonItIsFor)
{
    const KeyCase& c = GetParam();
    Shown shown;
    shown.form->Button1->SetDefault(c.is_default);
    shown.form->Button1->SetCancel(c.is_cancel);
    int clicks = 0;
    shown.form->Button1->OnClick = [&](TObject& sender) {
        EXPECT_EQ(&sender, shown.form->Button1);
        ++clicks;
    };
    EXPECT_EQ(shown.form->DialogKey(c.key), c.pressed);
    EXPECT_EQ(clicks, c.pressed ? 1 : 0);
    EXPECT_TRUE(shown.form->Visible()) << "a dialog key never closes the form";
    EXPECT_FALSE(shown.application.Terminated());
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogKey,
    testing::Values(
        KeyCase { "EnterWithoutADefaultButton", false, false, TDialogKey::Enter, false },
        KeyCase { "EnterPressesTheDefaultButton", true, false, TDialogKey::Enter, true },
        KeyCase { "EnterLeavesACancelButton", false, true, TDialogKey::Enter, false },
        KeyCase { "EscapeWithoutACancelButton", false, false, TDialogKey::Escape, false },
        KeyCase { "EscapePressesTheCancelButton", false, true, TDialogKey::Escape, true },
        KeyCase { "EscapeLeavesADefaultButton", true, false, TDialogKey::Escape, false }),
    LabelName());

TEST(WindowSystemSeam, AnErrorInAHandlerGoesToTheDialogWhichMayEndTheProgram)
{
    Shown shown;
    shown.form->Button1->OnClick = [](TObject&) { throw EResNotFound("Resource \"Leopard2\" not found"); };
    shown.form->Button1->SetDefault(true);
    shown.form->DialogKey(TDialogKey::Enter);
    ASSERT_EQ(shown.log->dialogs, (std::vector<recording::Dialog> { { "Resource", "Resource \"Leopard2\" not found" } }));
    EXPECT_FALSE(shown.application.Terminated()) << "going on was chosen";

    shown.log->choice = TErrorChoice::Quit;
    shown.application.Dispatch(*shown.form, [] { throw 42; });
    EXPECT_EQ(shown.log->dialogs.back(), (recording::Dialog { "Resource", "Unknown error" }));
    EXPECT_TRUE(shown.application.Terminated());
    EXPECT_EQ(shown.log->calls.back(), "wake") << "quitting from the dialog does not end the wait for events";
}

TEST(WindowSystemSeam, AnErrorInOnExceptionItselfGoesToTheDialog)
{
    Shown shown;
    std::vector<std::string> handled;
    shown.application.OnException = [&](TObject&, const std::exception& error) {
        handled.emplace_back(error.what());
        throw std::runtime_error("the handler failed too");
    };
    shown.application.Dispatch(*shown.form, [] { throw Exception("first"); });
    EXPECT_EQ(handled, std::vector<std::string> { "first" }) << "OnException is not asked again";
    EXPECT_EQ(shown.log->dialogs, (std::vector<recording::Dialog> { { "Resource", "the handler failed too" } }));
    EXPECT_FALSE(shown.application.Terminated());
}

TEST(WindowSystemSeam, RunShowsTheMainFormAndClosingItEndsTheRun)
{
    recording::ScopedLog log;
    TApplication application;
    application.Initialize();
    TForm1* form = nullptr;
    application.CreateForm(form);
    log->events = {
        [&] { application.Dispatch(*form->Button1, [form] { form->Button1->Click(); }); },
        [&] { form->Close(); },
    };
    application.Run();

    Calls expected { "initialize" };
    const Calls shown = shown_calls();
    expected.insert(expected.end(), shown.begin(), shown.end());
    // Closing the main form tells the window system to end its wait.
    expected.insert(expected.end(),
        { "Image1 update 0,0 142x128", "Image1 invalidate", "wake", "Image1 destroy", "Button1 destroy", "Form1 hide", "Form1 destroy" });
    EXPECT_EQ(log->calls, expected);
    EXPECT_EQ(log->icons, 6u) << "the window gets the program's icon";
    EXPECT_TRUE(log->events.empty());
    EXPECT_TRUE(application.Terminated());
}

TEST(WindowSystemSeam, ClosingAFormThatIsNotTheMainOneHidesIt)
{
    Shown shown;
    TForm1* second = nullptr;
    shown.application.CreateForm(second);
    second->Show();
    shown.log->calls.clear();
    second->Close();
    EXPECT_EQ(shown.log->calls, (Calls { "Image1 destroy", "Button1 destroy", "Form1 hide", "Form1 destroy" }));
    EXPECT_FALSE(shown.application.Terminated());
    EXPECT_TRUE(shown.form->Visible());
}

}
