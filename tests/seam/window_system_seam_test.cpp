/*
 * Drives the program's real form, TForm1, through the layer with the recording window system
 * linked in, and checks the exact lines it logs: peers made on Show and destroyed on Hide, updates
 * only while shown, repaints on each picture load, dialog keys, where errors go, how a run ends
 * and how anchors lay out controls on a resize. Each test owns its TApplication and ScopedLog, so
 * none leaves state for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/exception.h"
#include "platform/graphics/canvas.h"
#include "platform/window_events.h"
#include "recording_window_system.h"
#include "src/unit1.h"
#include "tests/unit/label_name.h"

namespace {

using Calls = std::vector<std::string>;

// The program's window, read from its description and owned by an application
// of the test's own, so that nothing process-wide changes.
struct Shown {
    // Members are built before this body runs, so the log is already fresh when CreateForm and
    // Show write to it; they are destroyed in reverse, so the application's teardown still logs
    // before the log is cleared.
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
    // Image1 is made before Button1, and the focus goes to Button1, the only focusable control in
    // the form.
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
    // The same caption set twice logs one update: a change that changes nothing does not reach the
    // peer.
    shown.form->Button1->SetCaption("Снова");
    shown.form->Button1->SetCaption("Снова");
    shown.form->SetCaption("Other");
    // SetBounds logs a single update carrying all four values, not one per coordinate.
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
    // Invalidate on a control of a hidden form reaches no peer either.
    shown.form->Image1->Invalidate();
    EXPECT_EQ(shown.log->calls, Calls {});
}

TEST(WindowSystemSeam, EachLoadOfThePictureRepaintsTheImage)
{
    Shown shown;
    shown.log->calls.clear();
    TButton& button = *shown.form->Button1;
    // The press loads the picture into Image1; 142x128 is the picture's size, which Image1 takes.
    window_events::button_pressed(button);
    // AutoSize: the image takes the picture's size, then paints it.
    EXPECT_EQ(shown.log->calls, (Calls { "Image1 update 0,0 142x128", "Image1 invalidate" }));

    shown.log->calls.clear();
    window_events::button_pressed(button);
    EXPECT_EQ(shown.log->calls, Calls { "Image1 invalidate" }) << "the same size: a repaint alone";
    EXPECT_TRUE(shown.log->dialogs.empty());
}

// One row of the dialog-key table: the button's Default and Cancel flags, the key sent, and
// whether the button must be pressed.
struct KeyCase {
    const char* label;
    bool is_default;
    bool is_cancel;
    TDialogKey key;
    bool pressed;

    // Names each parameterised case by its label in test output.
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
    // dialog_key returns whether a button took the key, and the click count must agree with it.
    EXPECT_EQ(window_events::dialog_key(*shown.form, c.key), c.pressed);
    EXPECT_EQ(clicks, c.pressed ? 1 : 0);
    EXPECT_TRUE(shown.form->Visible()) << "a dialog key never closes the form";
    EXPECT_FALSE(shown.application.Terminated());
}

// Enter presses only a Default button and Escape only a Cancel one; a button with just the other
// flag, or neither, is left alone.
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
    // The exception's message reaches the dialog unchanged; the dialog's title here equals the
    // form's caption, Resource.
    shown.form->Button1->OnClick = [](TObject&) { throw EResNotFound("Resource \"Leopard2\" not found"); };
    shown.form->Button1->SetDefault(true);
    EXPECT_TRUE(window_events::dialog_key(*shown.form, TDialogKey::Enter));
    ASSERT_EQ(shown.log->dialogs, (std::vector<recording::Dialog> { { "Resource", "Resource \"Leopard2\" not found" } }));
    EXPECT_FALSE(shown.application.Terminated()) << "going on was chosen";

    // Quit is chosen for the next dialog; a thrown value that is not an exception, here an int,
    // reaches it as Unknown error.
    shown.log->choice = TErrorChoice::Quit;
    shown.form->Button1->OnClick = [](TObject&) { throw 42; };
    window_events::button_pressed(*shown.form->Button1);
    EXPECT_EQ(shown.log->dialogs.back(), (recording::Dialog { "Resource", "Unknown error" }));
    EXPECT_TRUE(shown.application.Terminated());
    EXPECT_EQ(shown.log->calls.back(), "wake") << "quitting from the dialog does not end the wait for events";
}

TEST(WindowSystemSeam, AnErrorInOnExceptionItselfGoesToTheDialog)
{
    Shown shown;
    std::vector<std::string> handled;
    // The handler records the error and then throws; that second error must go to the dialog,
    // without OnException being called for it.
    shown.application.OnException = [&](TObject&, const std::exception& error) {
        handled.emplace_back(error.what());
        throw std::runtime_error("the handler failed too");
    };
    shown.form->Button1->OnClick = [](TObject&) { throw Exception("first"); };
    window_events::button_pressed(*shown.form->Button1);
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
    // Two scripted events, one per wait: a press, then a close of the main form, which must end
    // the run so that no third wait raises.
    log->events = {
        [&] { window_events::button_pressed(*form->Button1); },
        [&] { window_events::close_requested(*form); },
    };
    application.Run();

    Calls expected { "initialize" };
    const Calls shown = shown_calls();
    expected.insert(expected.end(), shown.begin(), shown.end());
    // Closing the main form tells the window system to end its wait.
    expected.insert(expected.end(),
        { "Image1 update 0,0 142x128", "Image1 invalidate", "wake", "Image1 destroy", "Button1 destroy", "Form1 hide", "Form1 destroy" });
    EXPECT_EQ(log->calls, expected);
    // log->icons is the image count of the icon group given to create_form_peer, so this checks
    // the program's icon reached the window.
    EXPECT_EQ(log->icons, 6u) << "the window gets the program's icon";
    EXPECT_TRUE(log->events.empty());
    EXPECT_TRUE(application.Terminated());
}

TEST(WindowSystemSeam, ClosingAFormThatIsNotTheMainOneHidesIt)
{
    Shown shown;
    TForm1* second = nullptr;
    // A second TForm1 is made from the same description, so its peers log the same names as the
    // first form's.
    shown.application.CreateForm(second);
    second->Show();
    shown.log->calls.clear();
    window_events::close_requested(*second);
    EXPECT_EQ(shown.log->calls, (Calls { "Image1 destroy", "Button1 destroy", "Form1 hide", "Form1 destroy" }));
    EXPECT_FALSE(shown.application.Terminated());
    EXPECT_TRUE(shown.form->Visible());
}

TEST(WindowSystemSeam, AQuitMessageEndsTheRun)
{
    recording::ScopedLog log;
    TApplication application;
    TForm1* form = nullptr;
    application.CreateForm(form);
    // With no events scripted, the first wait logs quit and returns false, as a quit message does.
    log->quit_when_done = true;
    application.Run();
    EXPECT_TRUE(application.Terminated());
    EXPECT_FALSE(form->Visible()) << "the window goes as the run ends";
    const Calls& calls = log->calls;
    const auto quit = std::find(calls.begin(), calls.end(), "quit");
    ASSERT_NE(quit, calls.end()) << "the run never waited for events";
    ASSERT_NE(std::next(quit), calls.end()) << "the quit message did not terminate the application";
    // Terminating logs wake, so wake right after quit ties the termination to the quit.
    EXPECT_EQ(*std::next(quit), "wake");
}

// Two applications side by side, each with the program's window: what the
// window system says of a form reaches the application that form belongs to.
struct TwoApplications {
    // Both applications share the one recording log, so each OnException captures its application
    // pointer to show which application an error reached.
    TwoApplications()
    {
        first.CreateForm(first_form);
        second.CreateForm(second_form);
        for (TApplication* application : { &first, &second })
            application->OnException = [this, application](TObject& sender, const std::exception& error) {
                handled.push_back({ application, &sender, error.what() });
            };
        first_form->Show();
        second_form->Show();
    }

    struct Handled {
        TApplication* application;
        TObject* sender;
        std::string message;
        friend bool operator==(const Handled&, const Handled&) = default;
    };

    recording::ScopedLog log;
    TApplication first;
    TApplication second;
    TForm1* first_form = nullptr;
    TForm1* second_form = nullptr;
    std::vector<Handled> handled;
};

TEST(WindowSystemSeam, EventsGoToTheApplicationOfTheirForm)
{
    TwoApplications apps;
    apps.second_form->Button1->OnClick = [](TObject&) { throw Exception("second's press"); };
    window_events::button_pressed(*apps.second_form->Button1);
    apps.first_form->Button1->SetCancel(true);
    apps.first_form->Button1->OnClick = [](TObject&) { throw Exception("first's key"); };
    EXPECT_TRUE(window_events::dialog_key(*apps.first_form, TDialogKey::Escape));
    EXPECT_EQ(apps.handled, (std::vector<TwoApplications::Handled> {
                                { &apps.second, apps.second_form->Button1, "second's press" },
                                { &apps.first, apps.first_form->Button1, "first's key" },
                            }));
    EXPECT_TRUE(apps.log->dialogs.empty()) << "OnException took the dialog's place";

    // second_form is its own application's main form, so closing it ends only that application's
    // run.
    EXPECT_TRUE(window_events::is_main_form(*apps.second_form));
    window_events::close_requested(*apps.second_form);
    EXPECT_TRUE(apps.second.Terminated());
    EXPECT_FALSE(apps.first.Terminated()) << "the other application's run goes on";
    // session_ending terminates the application of the form it is given, even one whose main form
    // is still shown.
    window_events::session_ending(*apps.first_form);
    EXPECT_TRUE(apps.first.Terminated());
}

// Draws nothing; counts what it is asked to draw.
class CountingCanvas : public TCanvas {
public:
    // Keeps each destination rectangle instead of drawing, so a test can check where and how often
    // a picture is drawn.
    void StretchDraw(const TRect& rect, const TBitmap&) override { drawn.push_back(rect); }
    std::vector<TRect> drawn;
};

// A control whose painting fails.
class TFailingControl : public TControl {
public:
    using TControl::TControl;
    // Paint always throws, to show where paint errors go; CreatePeer makes no peer, so inserting
    // the control logs no create line.
    void Paint(TCanvas&) override { throw Exception("cannot paint"); }
    void CreatePeer(TFormPeer&) override {}
};

TEST(WindowSystemSeam, PaintingDrawsThePictureAndAnErrorInItGoesToTheFormsApplication)
{
    TwoApplications apps;
    CountingCanvas canvas;
    window_events::paint(*apps.first_form->Image1, canvas);
    // Before any press Image1 holds no picture, so painting draws nothing.
    EXPECT_TRUE(canvas.drawn.empty()) << "no picture yet";
    window_events::button_pressed(*apps.first_form->Button1);
    window_events::paint(*apps.first_form->Image1, canvas);
    // After the load, one StretchDraw covers the whole 142x128 picture at Image1's origin.
    EXPECT_EQ(canvas.drawn, (std::vector<TRect> { TRect { 0, 0, 142, 128 } }));

    auto failing = std::make_unique<TFailingControl>();
    TFailingControl& control = *failing;
    apps.second_form->InsertControl(std::move(failing));
    // The control belongs to second_form, so its paint error reaches the second application even
    // though the canvas is shared.
    window_events::paint(control, canvas);
    EXPECT_EQ(apps.handled, (std::vector<TwoApplications::Handled> { { &apps.second, &control, "cannot paint" } }));
}

TEST(WindowSystemSeam, AResizedClientAreaMovesTheControlsByTheirAnchors)
{
    Shown shown;
    // Button1 anchored right and bottom keeps its distance to those edges and moves; Image1
    // anchored on all four sides stretches instead.
    shown.form->Button1->SetAnchors(akRight | akBottom);
    shown.form->Image1->SetAnchors(akLeft | akTop | akRight | akBottom);
    shown.log->calls.clear();
    // The client area grows from 191x228 by 100 each way: Image1 goes from 176x154 to 276x254 and
    // Button1 moves from 56,176 to 156,276.
    window_events::client_resized(*shown.form, 291, 328);
    // The window has its new size: only the controls are told.
    EXPECT_EQ(shown.log->calls, (Calls { "Image1 update 0,0 276x254", "Button1 update 156,276 75x25 'Загрузить'" }));
    // The form keeps its origin and takes the new client size as its bounds.
    EXPECT_EQ(shown.form->BoundsRect(), (TRect { 480, 218, 480 + 291, 218 + 328 }));

    shown.log->calls.clear();
    window_events::client_resized(*shown.form, 291, 328);
    EXPECT_EQ(shown.log->calls, Calls {}) << "the same size again moves nothing";

    // Shrinking back to 191x228 returns both controls to their first bounds.
    window_events::client_resized(*shown.form, 191, 228);
    EXPECT_EQ(shown.log->calls, (Calls { "Image1 update 0,0 176x154", "Button1 update 56,176 75x25 'Загрузить'" }));
}

TEST(WindowSystemSeam, ControlsAnchoredAtLeftAndTopStayWhenTheClientAreaGrows)
{
    Shown shown;
    shown.log->calls.clear();
    // With default anchors the controls neither move nor stretch, so nothing is logged.
    window_events::client_resized(*shown.form, 400, 300);
    EXPECT_EQ(shown.log->calls, Calls {});
    EXPECT_EQ(shown.form->ClientWidth(), 400);
    EXPECT_EQ(shown.form->ClientHeight(), 300);
    // TRect holds right and bottom: 131,201 is the button's 75x25 from its place at 56,176.
    EXPECT_EQ(shown.form->Button1->BoundsRect(), (TRect { 56, 176, 131, 201 }));
}

}
