#include "form.h"

#include <algorithm>
#include <array>
#include <optional>

#include "application.h"
#include "button.h"
#include "exception.h"
#include "platform/forms/form_reader.h"
#include "platform/forms/form_stream.h"
#include "platform/forms/published.h"
#include "platform/resources/executable_resources.h"
#include "platform/resources/resource_list.h"

namespace {

constexpr std::string_view k_base_class = "TForm";

constexpr TFormClass k_form_class { k_base_class, {}, {} };

constexpr std::array<std::string_view, 8> k_position_names { "poDesigned", "poDefault", "poDefaultPosOnly",
    "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter" };
constexpr std::array<std::string_view, 6> k_border_style_names { "bsNone", "bsSingle", "bsSizeable", "bsDialog",
    "bsToolWindow", "bsSizeToolWin" };
constexpr std::array<std::string_view, 3> k_window_state_names { "wsNormal", "wsMinimized", "wsMaximized" };

// The description's bytes: an entry in ResourceList first, then the executable's own.
std::optional<std::string> find_description(std::string_view class_name)
{
    if (const TLResource* entry = ResourceList->Find(class_name))
        return entry->Value();
    if (const TExecutableResource* resource = find_executable_resource("RCDATA", class_name))
        return std::string(resource->Bytes());
    return std::nullopt;
}

}

TApplication& application_of(const TForm& form)
{
    auto* owner = dynamic_cast<TApplication*>(form.Owner());
    return owner ? *owner : *Application;
}

struct TFormProperties {
    static constexpr TPublishedProperty<TForm> k_table[] = {
        { "ClientWidth", [](TForm& f, const TFormValue& v) { f.SetClientWidth(integer_value(v, "ClientWidth")); } },
        { "ClientHeight", [](TForm& f, const TFormValue& v) { f.SetClientHeight(integer_value(v, "ClientHeight")); } },
        { "LibVersion", [](TForm& f, const TFormValue& v) { f.m_lib_version = string_value(v, "LibVersion"); } },
        { "Position", [](TForm& f, const TFormValue& v) {
             f.m_position = static_cast<TPosition>(enumeration_value(v, "Position", k_position_names));
         } },
        { "BorderStyle", [](TForm& f, const TFormValue& v) {
             f.m_border_style = static_cast<TFormBorderStyle>(enumeration_value(v, "BorderStyle", k_border_style_names));
         } },
        { "WindowState", [](TForm& f, const TFormValue& v) {
             f.m_window_state = static_cast<TWindowState>(enumeration_value(v, "WindowState", k_window_state_names));
         } },
    };
};

TForm::~TForm()
{
    // The controls' peers live inside the window's: they go first.
    Hide();
}

void TForm::ReadDescription()
{
    const std::string_view class_name = FormClass().class_name;
    const std::optional<std::string> description = find_description(class_name);
    if (!description) {
        if (RequireDerivedFormResource && !ascii_iequals(class_name, k_base_class))
            throw EResNotFound("Form resource " + std::string(class_name)
                + " not found. For resourceless forms CreateNew constructor must be used."
                  " See the global variable RequireDerivedFormResource.");
        return;
    }
    read_form(*this, read_form_stream(*description));
}

void TForm::InsertControl(std::unique_ptr<TControl> control)
{
    m_controls.push_back(&InsertComponent(std::move(control)));
}

void TForm::Show()
{
    if (m_peer)
        return;
    // The form's peer is its window, so that changes of caption and bounds reach
    // it as they reach any control's peer.
    std::unique_ptr<TFormPeer> window = window_system::create_form_peer(*this, application_of(*this).Icon());
    TFormPeer& shown = *window;
    m_peer = std::move(window);
    for (TControl* control : m_controls)
        control->CreatePeer(shown);
    shown.Show();
    const auto focusable = std::ranges::find_if(m_controls, [](const TControl* control) { return control->CanFocus(); });
    if (focusable != m_controls.end())
        (*focusable)->Peer()->SetFocus();
}

void TForm::Hide()
{
    for (TControl* control : m_controls)
        control->DestroyPeer();
    if (m_peer)
        static_cast<TFormPeer&>(*m_peer).Hide();
    m_peer.reset();
}

bool TForm::DialogKey(TDialogKey key)
{
    for (TControl* control : m_controls) {
        auto* button = dynamic_cast<TButton*>(control);
        if (button && (key == TDialogKey::Enter ? button->Default() : button->Cancel())) {
            application_of(*this).Dispatch(*button, [button] { button->Click(); });
            return true;
        }
    }
    return false;
}

void TForm::Close()
{
    TApplication& application = application_of(*this);
    if (application.MainForm() == this)
        application.Terminate();
    else
        Hide();
}

const TFormClass& TForm::FormClass() const
{
    return k_form_class;
}

void TForm::CreatePeer(TFormPeer&)
{
    throw Exception("A form cannot be placed on another form");
}

bool TForm::SetPublishedProperty(std::string_view name, const TFormValue& value)
{
    return set_published_property<TForm>(*this, TFormProperties::k_table, name, value)
        || TControl::SetPublishedProperty(name, value);
}
