/*
 * Checks that a form is built from its stored description. read_form_description finds the bytes
 * for a form's class and fills the form, while read_form fills a form from a TFormNode tree that
 * the test has already read with read_form_stream. Many tests read the program's TFORM1 resource
 * into such a tree, change one property, name or child, and pass it to read_form, so a failure
 * points at that one change. Parameterized suites cover set masks, rejected descriptions with
 * their exact messages, and where a TImage draws its picture.
 */
#include "platform/forms/form_reader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/application.h"
#include "platform/button.h"
#include "platform/form.h"
#include "platform/forms/form_description.h"
#include "platform/forms/form_stream.h"
#include "platform/graphics/load_picture_resource.h"
#include "platform/image.h"
#include "platform/resources/executable_resources.h"
#include "platform/resources/resource_list.h"
#include "src/unit1.h"
#include "tests/unit/label_name.h"
#include "tests/unit/raised_message.h"
#include "tests/unit/scoped_state.h"

namespace {

TEST(FormReader, BuildsTheMainWindowFromItsStoredDescription)
{
    TForm1 form;
    read_form_description(form);
    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(form.Caption(), "Resource");
    // BoundsRect holds left, top, right and bottom: the description's Left 480 and Width 191 give
    // a right edge of 671, and Top 218 and Height 228 give a bottom of 446.
    EXPECT_EQ(form.BoundsRect(), (TRect { 480, 218, 480 + 191, 218 + 228 }));
    EXPECT_EQ(form.ClientWidth(), 191);
    EXPECT_EQ(form.ClientHeight(), 228);
    // LibVersion is read as a string value, like Caption.
    EXPECT_EQ(form.LibVersion(), "1.6.0.4");
    // The description sets none of Position, BorderStyle, BorderIcons or WindowState, so these
    // four checks pin the values a TForm1 has when nothing names them.
    EXPECT_EQ(form.Position(), TPosition::poDesigned);
    EXPECT_EQ(form.BorderStyle(), TFormBorderStyle::bsSizeable);
    EXPECT_EQ(form.BorderIcons(), biSystemMenu | biMinimize | biMaximize);
    EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);

    // Controls follow the order of the children in the description, Image1 before Button1, and the
    // index checks below rely on that order.
    ASSERT_EQ(form.Controls().size(), 2u);
    // The reader stores each control it creates in the form's field of the same name, so the field
    // and the control list hold the same pointer.
    ASSERT_EQ(form.Controls()[0], form.Image1);
    ASSERT_EQ(form.Controls()[1], form.Button1);
    // The form owns the controls made from its description.
    EXPECT_EQ(form.Image1->Owner(), &form);
    EXPECT_EQ(form.Image1->Name(), "Image1");
    // These bounds come from Left 0, Top 0, Width 176 and Height 154. AutoSize has no effect yet
    // because no picture is loaded until the button is clicked.
    EXPECT_EQ(form.Image1->BoundsRect(), (TRect { 0, 0, 176, 154 }));
    EXPECT_TRUE(form.Image1->AutoSize());
    EXPECT_FALSE(form.Image1->Center() || form.Image1->Stretch() || form.Image1->Proportional()
        || form.Image1->Transparent());

    // Left 56, Top 176, Width 75 and Height 25 give right 131 and bottom 201.
    EXPECT_EQ(form.Button1->BoundsRect(), (TRect { 56, 176, 131, 201 }));
    // The caption's non-ASCII letters arrive through the stream's UTF-8 string value with their
    // bytes unchanged.
    EXPECT_EQ(form.Button1->Caption(), "Загрузить");
    EXPECT_EQ(form.Button1->TabOrder(), 0);
    EXPECT_FALSE(form.Button1->Default() || form.Button1->Cancel());
    // Neither control's description sets Align or Anchors, so both keep alNone and the left and
    // top anchors.
    for (const TControl* control : form.Controls()) {
        EXPECT_EQ(control->Align(), TAlign::alNone);
        EXPECT_EQ(control->Anchors(), akLeft | akTop);
    }
}

TEST(FormReader, BindsTheButtonToTheHandlerThatLoadsThePicture)
{
    TForm1 form;
    read_form_description(form);
    // OnClick comes from the identifier Button1Click, which the reader binds to the TForm1 method
    // of that name.
    ASSERT_TRUE(form.Button1->OnClick);
    // There is no picture before the click, so any graphic seen afterwards was loaded by the
    // handler.
    EXPECT_EQ(form.Image1->Picture().Graphic(), nullptr);
    // Click runs the handler that the description bound.
    form.Button1->Click();
    ASSERT_NE(form.Image1->Picture().Graphic(), nullptr);
    // AutoSize: the picture's size, the top-left corner kept.
    EXPECT_EQ(form.Image1->BoundsRect(), (TRect { 0, 0, 142, 128 }));
    // Center, Stretch and Proportional are all off, so the picture is drawn at its own size from
    // the image's top-left corner, as in the Natural case of ImageDestRect.
    EXPECT_EQ(form.Image1->DestRect(), (TRect { 0, 0, 142, 128 }));
}

// A form class of the tests: its description is in the executable, and may be in ResourceList too.
class TListedForm : public TForm {
public:
    using TForm::TForm;
    // The reader looks the description up under the class name returned here, and the ResourceList
    // entry below matches it in lower case.
    const TFormClass& FormClass() const override
    {
        // Static, so the returned reference stays valid after each call.
        static constexpr TFormClass form_class { "TListedForm", {}, {} };
        return form_class;
    }
};

TEST(FormReader, LooksInResourceListBeforeTheExecutable)
{
    // No ResourceList entry exists yet, so this description comes from the executable.
    TListedForm from_executable;
    read_form_description(from_executable);
    EXPECT_EQ(from_executable.Caption(), "From the executable");

    // A one-property tree. write_form_stream turns it into the bytes the reader expects from a
    // resource.
    const TFormNode listed { "TListedForm", "ListedForm", { { "Caption", TFormValue::of_string("From the list") } }, {} };
    // Registered as an RCDATA resource under the lower-case name tlistedform. The reader still
    // finds it for TListedForm and prefers it to the executable's description.
    const ScopedResource description("tlistedform", "RCDATA", write_form_stream(listed));
    TListedForm from_list;
    read_form_description(from_list);
    // The caption shows which of the two sources was read.
    EXPECT_EQ(from_list.Caption(), "From the list");
}

// No resource with this class name is in the executable or the list, so reading it takes the
// missing-description path.
class TFormWithoutDescription : public TForm {
public:
    using TForm::TForm;
    const TFormClass& FormClass() const override
    {
        static constexpr TFormClass form_class { "TFormWithoutDescription", {}, {} };
        return form_class;
    }
};

TEST(FormReader, RequiresADescriptionForDerivedFormsOnlyWhenAskedTo)
{
    {
        // With the switch off, a derived form without a description is read as empty instead of
        // failing.
        const ScopedValue lenient_switch(RequireDerivedFormResource, false);
        TFormWithoutDescription lenient;
        EXPECT_NO_THROW(read_form_description(lenient));
        // Nothing was read, so no controls were made.
        EXPECT_TRUE(lenient.Controls().empty());
    }
    // The switch stays on for the rest of the test, including the plain TForm read below.
    const ScopedValue strict_switch(RequireDerivedFormResource, true);
    TFormWithoutDescription strict;
    // raised_message gives the text of the EResNotFound that the call throws. The message names
    // the class returned by FormClass.
    EXPECT_EQ(raised_message<EResNotFound>([&] { read_form_description(strict); }),
        "Form resource TFormWithoutDescription not found. For resourceless forms CreateNew constructor must be "
        "used. See the global variable RequireDerivedFormResource.");
    // The base class itself never needs one.
    TForm plain;
    // A plain TForm is read without error even with the switch on.
    EXPECT_NO_THROW(read_form_description(plain));
}

TEST(FormReader, CreateFormClearsTheReferenceWhenTheFormCannotBeMade)
{
    // With the switch on, CreateForm's reading of the description throws.
    const ScopedValue strict_switch(RequireDerivedFormResource, true);
    TFormWithoutDescription* reference = nullptr;
    // CreateForm receives the pointer variable itself, and this test needs the variable to be null
    // again after construction fails.
    EXPECT_THROW(Application->CreateForm(reference), EResNotFound);
    EXPECT_EQ(reference, nullptr);
    // The failed form must not be left as the main form.
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// Shorthand for the integer values that the BadDescription rows add.
TFormValue integer(std::int32_t value) { return TFormValue::of_integer(value); }

TEST(FormReader, NamesClassesAndMembersWithoutRegardToCase)
{
    // The executable's TFORM1 stream is read into a tree so that names can be changed before
    // read_form builds the form.
    TFormNode root = read_form_stream(find_executable_resource("RCDATA", "TFORM1")->Bytes());
    // The root's class, a child's class, a component name, a method name and a property name are
    // each changed in case here, and each must still match.
    root.class_name = "tFORM1";
    root.children[0].class_name = "TIMAGE";
    root.children[1].name = "button1";
    // Button1's properties are in the order Left, Height, Top, Width, Caption, OnClick, TabOrder,
    // so index 5 is OnClick and index 0 is Left.
    root.children[1].properties[5].value = TFormValue::of_identifier("BUTTON1CLICK");
    root.children[1].properties[0].name = "LEFT";
    TForm1 form;
    read_form(form, root);
    ASSERT_NE(form.Button1, nullptr);
    ASSERT_NE(form.Image1, nullptr);
    // The value 56 shows that the property renamed LEFT was still applied to Left.
    EXPECT_EQ(form.Button1->Left(), 56);
    EXPECT_TRUE(form.Button1->OnClick);
}

// Every value of every enumeration a description may set, read to its own value.
TEST(FormReader, ReadsEachEnumerationValueAsItself)
{
    // Reads the stored description with one property appended and returns the built form. Each
    // call builds a new TForm1 on the heap, so no case's value can carry into the next.
    const auto read_with = [](std::string_view property, std::string name) {
        TFormNode root = read_form_stream(find_executable_resource("RCDATA", "TFORM1")->Bytes());
        // Align is the image's; the others are the form's.
        TFormNode& node = property == "Align" ? root.children[0] : root;
        // The property is appended after the stored properties.
        node.properties.push_back({ std::string(property), TFormValue::of_identifier(std::move(name)) });
        auto form = std::make_unique<TForm1>();
        read_form(*form, root);
        return form;
    };
    const char* positions[] = { "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
        "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter" };
    // The index doubles as the expected enumerator, so each array must list names in the
    // enumeration's declaration order: poDesigned is 0 and poScreenCenter is 4.
    for (std::size_t i = 0; i < std::size(positions); ++i)
        EXPECT_EQ(read_with("Position", positions[i])->Position(), static_cast<TPosition>(i)) << positions[i];
    const char* styles[] = { "bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin" };
    for (std::size_t i = 0; i < std::size(styles); ++i)
        EXPECT_EQ(read_with("BorderStyle", styles[i])->BorderStyle(), static_cast<TFormBorderStyle>(i)) << styles[i];
    const char* states[] = { "wsNormal", "wsMinimized", "wsMaximized" };
    for (std::size_t i = 0; i < std::size(states); ++i)
        EXPECT_EQ(read_with("WindowState", states[i])->WindowState(), static_cast<TWindowState>(i)) << states[i];
    // Align is set on Image1 and read back from it, because Align belongs to a control.
    const char* aligns[] = { "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient" };
    for (std::size_t i = 0; i < std::size(aligns); ++i)
        EXPECT_EQ(read_with("Align", aligns[i])->Image1->Align(), static_cast<TAlign>(i)) << aligns[i];
    // Enumeration values, like every name, compare without regard to case.
    EXPECT_EQ(read_with("Position", "POSCREENCENTER")->Position(), TPosition::poScreenCenter);
}

// A set a description gives the form (BorderIcons) or the image (Anchors), and
// the mask it reads to.
struct SetCase {
    // Names the case in test output through PrintTo.
    const char* label;
    // Either BorderIcons or Anchors. The test chooses the node to change from this value.
    std::string_view property;
    // Element names exactly as a description would list them, including case and repeats.
    std::vector<std::string> elements;
    // The mask expected after reading, as the OR of the flag constants.
    unsigned expected;

    // Failure output shows the row's label instead of the struct's raw bytes.
    friend void PrintTo(const SetCase& row, std::ostream* out) { *out << row.label; }
};

class FormReaderSets : public testing::TestWithParam<SetCase> {};

TEST_P(FormReaderSets, ReadsEachSetAsItsElements)
{
    const SetCase& test = GetParam();
    TFormNode root = read_form_stream(find_executable_resource("RCDATA", "TFORM1")->Bytes());
    // Anchors goes on Image1, which is children[0]. Any other property goes on the form itself.
    const bool anchors = test.property == "Anchors";
    (anchors ? root.children[0] : root).properties.push_back({ std::string(test.property), TFormValue::of_set(test.elements) });
    TForm1 form;
    read_form(form, root);
    if (anchors) {
        EXPECT_EQ(form.Image1->Anchors(), test.expected);
        // Setting one property leaves the other at its stored value, the system menu, minimize and
        // maximize icons.
        EXPECT_EQ(form.BorderIcons(), biSystemMenu | biMinimize | biMaximize);
    } else {
        EXPECT_EQ(form.BorderIcons(), test.expected);
        EXPECT_EQ(form.Image1->Anchors(), akLeft | akTop);
    }
    // The other control's anchors are its own.
    EXPECT_EQ(form.Button1->Anchors(), akLeft | akTop);
}

// NamedTwice and AnyCaseAnyOrder show that the mask depends only on which elements are named. The
// empty lists show that an empty set reads as 0, not as the default.
INSTANTIATE_TEST_SUITE_P(Cases, FormReaderSets,
    testing::Values(
        SetCase { "NoBorderIcons", "BorderIcons", {}, 0 },
        SetCase { "SystemMenu", "BorderIcons", { "biSystemMenu" }, biSystemMenu },
        SetCase { "Minimize", "BorderIcons", { "biMinimize" }, biMinimize },
        SetCase { "Maximize", "BorderIcons", { "biMaximize" }, biMaximize },
        SetCase { "Help", "BorderIcons", { "biHelp" }, biHelp },
        SetCase { "WithoutMaximize", "BorderIcons", { "biSystemMenu", "biMinimize" }, biSystemMenu | biMinimize },
        SetCase { "EveryBorderIcon", "BorderIcons", { "biSystemMenu", "biMinimize", "biMaximize", "biHelp" },
            biSystemMenu | biMinimize | biMaximize | biHelp },
        // Element names, like every name, compare without regard to case; order and repeats do not matter.
        SetCase { "AnyCaseAnyOrder", "BorderIcons", { "BIMAXIMIZE", "bisystemmenu" }, biSystemMenu | biMaximize },
        SetCase { "NamedTwice", "BorderIcons", { "biHelp", "biHelp" }, biHelp },
        SetCase { "NoAnchors", "Anchors", {}, 0 },
        SetCase { "Left", "Anchors", { "akLeft" }, akLeft },
        SetCase { "Top", "Anchors", { "akTop" }, akTop },
        SetCase { "Right", "Anchors", { "akRight" }, akRight },
        SetCase { "Bottom", "Anchors", { "akBottom" }, akBottom },
        SetCase { "RightAndBottom", "Anchors", { "akBottom", "akRight" }, akRight | akBottom },
        SetCase { "EveryAnchor", "Anchors", { "akLeft", "akTop", "akRight", "akBottom" }, akLeft | akTop | akRight | akBottom }),
    LabelName());

// listed_form.form sets BorderIcons: the build's form compiler writes the set
// that the reader then reads.
TEST(FormReader, ReadsASetTheBuildCompiled)
{
    // No ResourceList entry is registered here, so this reads the executable's description for
    // TListedForm.
    TListedForm form;
    read_form_description(form);
    // The compiled set holds only the system menu and help icons, so minimize and maximize are
    // off.
    EXPECT_EQ(form.BorderIcons(), biSystemMenu | biHelp);
}

// Shorthands for the rows below.
TFormValue identifier(std::string name) { return TFormValue::of_identifier(std::move(name)); }
TFormValue set(std::vector<std::string> elements) { return TFormValue::of_set(std::move(elements)); }

// The program's description with one thing changed.
struct BadDescription {
    const char* label;
    // Applies the one change to the tree read from TFORM1.
    void (*change)(TFormNode& root);
    // The full EReadError message expected, compared whole.
    const char* message;

    friend void PrintTo(const BadDescription& row, std::ostream* out) { *out << row.label; }
};

class FormReaderRejects : public testing::TestWithParam<BadDescription> {};

TEST_P(FormReaderRejects, NamesWhatDoesNotExist)
{
    // Each row starts from a new copy of the stored tree.
    TFormNode root = read_form_stream(find_executable_resource("RCDATA", "TFORM1")->Bytes());
    GetParam().change(root);
    TForm1 form;
    // The message must match exactly, not just contain the text.
    EXPECT_EQ(raised_message<EReadError>([&] { read_form(form, root); }), GetParam().message);
}

// Property indexes follow Button1's order, where 5 is OnClick and 0 is Left. Errors in a property
// name it as component.property followed by the reason, and structural errors name the class,
// field or component. TwoOfOneName adds a copy of Button1 named BUTTON1: names compare without
// regard to case, so it clashes, and the message spells the name as the copy does.
// ChildrenOfAControl puts a copy of Image1 inside Button1.
INSTANTIATE_TEST_SUITE_P(Cases, FormReaderRejects,
    testing::Values(
        BadDescription { "OtherRootClass", [](TFormNode& root) { root.class_name = "TForm2"; },
            "The description is of TForm2, not of TForm1" },
        BadDescription { "UnknownClass", [](TFormNode& root) { root.children[0].class_name = "TPaintBox"; },
            "Class TPaintBox not found" },
        BadDescription { "UnknownProperty", [](TFormNode& root) { root.children[1].properties.push_back({ "Colour", integer(1) }); },
            "Error reading Button1.Colour: Property Colour does not exist" },
        BadDescription { "UnknownFormProperty", [](TFormNode& root) { root.properties.push_back({ "Icon", integer(1) }); },
            "Error reading Form1.Icon: Property Icon does not exist" },
        BadDescription { "UnknownMethod", [](TFormNode& root) { root.children[1].properties[5].value = identifier("Button2Click"); },
            "Error reading Button1.OnClick: Method Button2Click not found in TForm1" },
        BadDescription { "EventGivenAString", [](TFormNode& root) { root.children[1].properties[5].value = TFormValue::of_string("Button1Click"); },
            "Error reading Button1.OnClick: Invalid property value: OnClick needs an identifier" },
        BadDescription { "IntegerGivenAnIdentifier", [](TFormNode& root) { root.children[1].properties[0].value = identifier("Left"); },
            "Error reading Button1.Left: Invalid property value: Left needs an integer" },
        BadDescription { "UnknownEnumerationValue", [](TFormNode& root) { root.properties.push_back({ "Position", identifier("poCentre") }); },
            "Error reading Form1.Position: Invalid property value: poCentre is not a value of Position" },
        BadDescription { "EnumerationGivenASet", [](TFormNode& root) { root.properties.push_back({ "Position", set({ "poDesigned" }) }); },
            "Error reading Form1.Position: Invalid property value: Position needs an identifier" },
        BadDescription { "UnknownBorderIcon", [](TFormNode& root) { root.properties.push_back({ "BorderIcons", set({ "biSystemMenu", "biClose" }) }); },
            "Error reading Form1.BorderIcons: Invalid property value: biClose is not an element of BorderIcons" },
        BadDescription { "UnknownAnchor", [](TFormNode& root) { root.children[1].properties.push_back({ "Anchors", set({ "akCentre" }) }); },
            "Error reading Button1.Anchors: Invalid property value: akCentre is not an element of Anchors" },
        BadDescription { "SetGivenAnIdentifier", [](TFormNode& root) { root.properties.push_back({ "BorderIcons", identifier("biSystemMenu") }); },
            "Error reading Form1.BorderIcons: Invalid property value: BorderIcons needs a set" },
        BadDescription { "SetGivenAnInteger", [](TFormNode& root) { root.children[0].properties.push_back({ "Anchors", integer(3) }); },
            "Error reading Image1.Anchors: Invalid property value: Anchors needs a set" },
        BadDescription { "NoFieldOfThatName", [](TFormNode& root) { root.children[0].name = "Image2"; },
            "Field Image2 not found in TForm1" },
        BadDescription { "FieldOfAnotherType", [](TFormNode& root) { root.children[0].name = "Button1"; },
            "Field Button1 of TForm1 cannot hold a TImage" },
        BadDescription { "WithoutTheImage", [](TFormNode& root) { root.children.erase(root.children.begin()); },
            "Component Image1 not found in the description of TForm1" },
        BadDescription { "WithoutAnyControl", [](TFormNode& root) { root.children.clear(); },
            "Component Button1 not found in the description of TForm1" },
        BadDescription { "TwoOfOneName", [](TFormNode& root) {
                            // A second Button1 with the same properties, whose name differs only
                            // in case.
                            root.children.push_back(root.children[1]);
                            root.children.back().name = "BUTTON1";
                        },
            "A component named BUTTON1 already exists" },
        BadDescription { "ChildrenOfAControl", [](TFormNode& root) { root.children[1].children.push_back(root.children[0]); }, "Button1 (TButton) cannot hold other controls" }),
    LabelName());

struct DestCase {
    const char* label;
    // The three TImage settings that the row applies.
    bool center, stretch, proportional;
    // The picture's rectangle relative to the image's own area, so Natural starts at 0, 0 and not
    // at the image's position.
    TRect expected;

    friend void PrintTo(const DestCase& row, std::ostream* out) { *out << row.label; }
};

class ImageDestRect : public testing::TestWithParam<DestCase> {};

TEST_P(ImageDestRect, PlacesThePictureAsItsSettingsSay)
{
    // An image with no owner, outside any form.
    TImage image;
    LoadPictureResource(image.Picture(), "Leopard"); // 142 × 128
    // SetBounds takes left, top, width and height, so the image is 300 wide and 64 high, lower
    // than the 128-high picture.
    image.SetBounds(10, 20, 300, 64);
    image.SetCenter(GetParam().center);
    image.SetStretch(GetParam().stretch);
    image.SetProportional(GetParam().proportional);
    // DestRect is relative to the image, so the position 10, 20 never appears in it.
    EXPECT_EQ(image.DestRect(), GetParam().expected);
    // None of the three settings moves or resizes the image itself.
    EXPECT_EQ(image.BoundsRect(), (TRect { 10, 20, 310, 84 }));
}

// Worked values for a 142×128 picture in a 300×64 image. Centered puts it at ((300−142)/2,
// (64−128)/2) = (79, −32), overhanging the top and bottom. Stretched fills 300×64. Proportional
// scales by the smaller ratio, 64/128 = 0.5, to 71×64. ProportionalCentered centres that size:
// (300−71)/2 = 114.5 gives 114, so it spans 114 to 185. Stretch is also on in that case and does
// not override Proportional.
INSTANTIATE_TEST_SUITE_P(Cases, ImageDestRect,
    testing::Values(
        DestCase { "Natural", false, false, false, { 0, 0, 142, 128 } },
        DestCase { "Centered", true, false, false, { 79, -32, 221, 96 } },
        DestCase { "Stretched", false, true, false, { 0, 0, 300, 64 } },
        DestCase { "ProportionalShrinksToFit", false, false, true, { 0, 0, 71, 64 } },
        DestCase { "ProportionalCentered", true, true, true, { 114, 0, 185, 64 } }),
    LabelName());

}
