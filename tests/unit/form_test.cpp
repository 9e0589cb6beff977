/*
 * Checks three pieces of form logic that run without showing a window. form_frame turns a border
 * style and a set of border icons into the frame a window asks for; form_placement turns a form's
 * Position into where it is placed, falling back on the screen centre when the form to centre on
 * is not shown; TabOrderList orders the focusable controls a form holds. TFormFrame's defaults are
 * the sizeable frame with every box, so each row names only the fields that differ: a caption,
 * sizing and the three boxes on, and the help box, dialog and tool window off.
 */
#include "platform/form.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "label_name.h"
#include "platform/application.h"
#include "platform/button.h"
#include "platform/image.h"

namespace {

// One row: the style and icons given and the frame they must give.
struct FrameCase {
    const char* label;
    TFormBorderStyle style;
    TBorderIcons icons;
    TFormFrame expected;

    friend void PrintTo(const FrameCase& row, std::ostream* out) { *out << row.label; }
};

class FormFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(FormFrame, IsWhatTheBorderStyleAndIconsAskFor)
{
    const FrameCase& c = GetParam();
    // Compared against a whole TFormFrame, so any field wrongly changed fails the row.
    EXPECT_EQ(form_frame(c.style, c.icons), c.expected);
}

// Leaves biHelp out, so the rows that want a help box add it themselves.
constexpr TBorderIcons k_all_icons = biSystemMenu | biMinimize | biMaximize;

// Without biSystemMenu the minimize and maximize boxes go even when asked for; biHelp shows only
// on bsDialog; bsSizeToolWin differs from bsToolWindow only in staying sizeable.
INSTANTIATE_TEST_SUITE_P(Cases, FormFrame,
    testing::Values(
        FrameCase { "SizeableWithAllIconsIsTheDefault", TFormBorderStyle::bsSizeable, k_all_icons, TFormFrame {} },
        FrameCase { "SingleIsFixed", TFormBorderStyle::bsSingle, k_all_icons, { .sizeable = false } },
        FrameCase { "NoMaximizeBox", TFormBorderStyle::bsSizeable, biSystemMenu | biMinimize,
            { .maximize_box = false } },
        FrameCase { "NoBoxesWithoutTheSystemMenu", TFormBorderStyle::bsSizeable, biMinimize | biMaximize,
            { .system_menu = false, .minimize_box = false, .maximize_box = false } },
        FrameCase { "NoneHasNoFrame", TFormBorderStyle::bsNone, k_all_icons | biHelp,
            { .caption = false, .sizeable = false, .system_menu = false, .minimize_box = false, .maximize_box = false } },
        FrameCase { "DialogIsFixedWithoutBoxes", TFormBorderStyle::bsDialog, k_all_icons,
            { .sizeable = false, .minimize_box = false, .maximize_box = false, .dialog = true } },
        FrameCase { "HelpBoxOnADialog", TFormBorderStyle::bsDialog, biSystemMenu | biHelp,
            { .sizeable = false, .minimize_box = false, .maximize_box = false, .help_box = true, .dialog = true } },
        FrameCase { "NoHelpBoxElsewhere", TFormBorderStyle::bsSizeable, k_all_icons | biHelp, TFormFrame {} },
        FrameCase { "ToolWindowIsFixed", TFormBorderStyle::bsToolWindow, k_all_icons,
            { .sizeable = false, .minimize_box = false, .maximize_box = false, .tool_window = true } },
        FrameCase { "SizeToolWindowResizes", TFormBorderStyle::bsSizeToolWin, k_all_icons,
            { .minimize_box = false, .maximize_box = false, .tool_window = true } }),
    LabelName());

// One row: the Position set and the placement expected.
struct PlacementCase {
    const char* label;
    TPosition position;
    TPlacement expected;

    friend void PrintTo(const PlacementCase& row, std::ostream* out) { *out << row.label; }
};

class FormPlacement : public testing::TestWithParam<PlacementCase> {};

// With no other form shown, the main and owner form's centres fall back on the screen.
TEST_P(FormPlacement, FollowsThePosition)
{
    const PlacementCase& c = GetParam();
    // A form alone under the application, never shown, so both centre positions have nothing to
    // centre on.
    TApplication application;
    TForm form { &application };
    form.SetPosition(c.position);
    // Only the placement is given; the other members of TFormPlacement keep their defaults.
    EXPECT_EQ(form_placement(form), (TFormPlacement { c.expected }));
}

// poDefaultSizeOnly keeps the stored place like poDesigned, while poDefault and poDefaultPosOnly
// leave it to the system.
INSTANTIATE_TEST_SUITE_P(Cases, FormPlacement,
    testing::Values(PlacementCase { "Designed", TPosition::poDesigned, TPlacement::Stored },
        PlacementCase { "DefaultSizeOnlyKeepsThePlace", TPosition::poDefaultSizeOnly, TPlacement::Stored },
        PlacementCase { "Default", TPosition::poDefault, TPlacement::System },
        PlacementCase { "DefaultPosOnly", TPosition::poDefaultPosOnly, TPlacement::System },
        PlacementCase { "ScreenCenter", TPosition::poScreenCenter, TPlacement::CentredOnScreen },
        PlacementCase { "DesktopCenter", TPosition::poDesktopCenter, TPlacement::CentredOnWorkArea },
        PlacementCase { "MainFormCenterWithoutOne", TPosition::poMainFormCenter, TPlacement::CentredOnScreen },
        PlacementCase { "OwnerFormCenterWithoutOne", TPosition::poOwnerFormCenter, TPlacement::CentredOnScreen }),
    LabelName());

TEST(FormPlacement, CentresOnTheOwnerFormOnlyWhileItIsShown)
{
    TApplication application;
    TForm owner { &application };
    // owned has owner as its owner, but owner is never shown, so owned falls back on the screen.
    TForm owned { &owner };
    owned.SetPosition(TPosition::poOwnerFormCenter);
    EXPECT_EQ(form_placement(owned), (TFormPlacement { TPlacement::CentredOnScreen }));
    // A form never centres on itself: as the main form, poMainFormCenter is the screen's centre.
    owner.SetPosition(TPosition::poMainFormCenter);
    EXPECT_EQ(form_placement(owner), (TFormPlacement { TPlacement::CentredOnScreen }));
}

// The reference is taken before the unique_ptr moves into the form; the button itself does not
// move, so the reference still names it.
TButton& add_button(TForm& form, int tab_order)
{
    auto button = std::make_unique<TButton>();
    button->SetTabOrder(tab_order);
    TButton& added = *button;
    form.InsertControl(std::move(button));
    return added;
}

TEST(TabOrderList, HoldsTheFocusableControlsByTabOrderThenByCreation)
{
    TForm form;
    // An image cannot take the focus, so it must not appear in the list.
    form.InsertControl(std::make_unique<TImage>());
    TButton& unset = add_button(form, -1);
    TButton& second = add_button(form, 1);
    TButton& first = add_button(form, 0);
    TButton& also_second = add_button(form, 1);
    // 0 comes before 1, the two buttons with 1 keep the order they were added in, and -1, never
    // set, comes last.
    EXPECT_EQ(form.TabOrderList(), (std::vector<TControl*> { &first, &second, &also_second, &unset }));
}

}
