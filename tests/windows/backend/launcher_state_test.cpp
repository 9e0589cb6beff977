// The main window's first show takes the state the program was started in
// (`start /min`, `start /max`, a shortcut set to run minimised or maximised);
// every other show is the form's own. The test that runs this program starts
// it so and says, in RESOURCE_LAUNCHED_STATE, what a bare Win32 program's
// first window then shows: normal, iconic or zoomed.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/win32/form_peer.h"

namespace {

std::string state_of(const TForm& form)
{
    const HWND window = static_cast<const win32::FormPeer*>(form.Peer())->Handle();
    if (!IsWindowVisible(window))
        return "hidden";
    return IsIconic(window) ? "iconic" : IsZoomed(window) ? "zoomed"
                                                          : "normal";
}

TEST(LauncherState, IsTheMainWindowsFirstShowAndNoOther)
{
    const char* launched = std::getenv("RESOURCE_LAUNCHED_STATE");
    if (!launched)
        GTEST_SKIP() << "RESOURCE_LAUNCHED_STATE does not say how this program was started";
    TApplication application;
    TForm* main_form = nullptr;
    application.CreateForm(main_form);
    ASSERT_TRUE(main_form);
    main_form->SetBounds(480, 218, 191, 228);
    TForm other { &application };
    other.SetBounds(100, 100, 191, 228);

    // A form shown before the main one, as a splash window is.
    other.Show();
    EXPECT_EQ(state_of(other), "normal") << "a form other than the main one took the launcher's state";
    other.Hide();
    main_form->Show();
    EXPECT_EQ(state_of(*main_form), launched) << "the main window's first show";
    main_form->Hide();
    main_form->Show();
    EXPECT_EQ(state_of(*main_form), "normal") << "a later show is the form's own";
}

}
