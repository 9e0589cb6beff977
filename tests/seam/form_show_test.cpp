// What a form's Position and its controls' TabOrder ask of the window system
// as it is shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/button.h"
#include "platform/form.h"
#include "platform/image.h"
#include "recording_window_system.h"

namespace {

using Calls = std::vector<std::string>;

TControl& add(TForm& form, std::unique_ptr<TControl> control, const char* name, int left)
{
    control->SetName(name);
    control->SetBounds(left, 0, 10, 10);
    TControl& added = *control;
    form.InsertControl(std::move(control));
    return added;
}

std::unique_ptr<TButton> button_at(int tab_order)
{
    auto button = std::make_unique<TButton>();
    button->SetTabOrder(tab_order);
    return button;
}

// The window systems' Tab follows the order their children are made in, and
// the focus starts at the first in tab order; what takes no focus keeps its place.
TEST(FormShow, MakesTheFocusableControlsInTabOrderAndFocusesTheFirst)
{
    const recording::ScopedLog log;
    TApplication application;
    TForm form { &application };
    form.SetName("Form1");
    form.SetBounds(0, 0, 100, 100);
    add(form, button_at(2), "Last", 0);
    add(form, std::make_unique<TImage>(), "Image", 10);
    add(form, button_at(0), "First", 20);
    add(form, button_at(1), "Middle", 30);
    form.Show();
    EXPECT_EQ(log->calls, (Calls { "Form1 create 0,0 100x100", "First create 20,0 10x10", "Image create 10,0 10x10", "Middle create 30,0 10x10", "Last create 0,0 10x10", "Form1 show", "First focus" }));
}

TEST(FormShow, CentresOnTheOwnerFormWhileItIsShown)
{
    const recording::ScopedLog log;
    TApplication application;
    TForm owner { &application };
    TForm owned { &owner };
    owned.SetPosition(TPosition::poOwnerFormCenter);
    owner.Show();
    EXPECT_EQ(form_placement(owned), (TFormPlacement { TPlacement::CentredOnForm, &owner }));
    owner.Hide();
    EXPECT_EQ(form_placement(owned), (TFormPlacement { TPlacement::CentredOnScreen }));
}

TEST(FormShow, CentresOnTheMainFormWhileItIsShown)
{
    const recording::ScopedLog log;
    TApplication application;
    TForm* main_form = nullptr;
    TForm* other = nullptr;
    application.CreateForm(main_form);
    application.CreateForm(other);
    other->SetPosition(TPosition::poMainFormCenter);
    main_form->Show();
    EXPECT_EQ(form_placement(*other), (TFormPlacement { TPlacement::CentredOnForm, main_form }));
}

}
