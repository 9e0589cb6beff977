#include "form.h"

#include <algorithm>
#include <array>

#include "button.h"
#include "exception.h"
#include "platform/forms/form_node.h"
#include "platform/forms/published.h"
#include "platform/graphics/icon_group.h"

namespace {

constexpr std::string_view k_base_class = "TForm";

constexpr TFormClass k_form_class { k_base_class, {}, {} };

constexpr std::array<std::string_view, 8> k_position_names { "poDesigned", "poDefault", "poDefaultPosOnly",
    "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter" };
constexpr std::array<std::string_view, 6> k_border_style_names { "bsNone", "bsSingle", "bsSizeable", "bsDialog",
    "bsToolWindow", "bsSizeToolWin" };
constexpr std::array<std::string_view, 3> k_window_state_names { "wsNormal", "wsMinimized", "wsMaximized" };
// In the order of their bits.
constexpr std::array<std::string_view, 4> k_border_icon_names { "biSystemMenu", "biMinimize", "biMaximize", "biHelp" };

// The application that owns the form, if any.
TFormOwner* owner_of(const TForm& form)
{
    return dynamic_cast<TFormOwner*>(form.Owner());
}

}

struct TFormProperties {
    static constexpr TPublishedProperty<TForm> table[] = {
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
        { "BorderIcons", [](TForm& f, const TFormValue& v) {
             f.m_border_icons = set_value(v, "BorderIcons", k_border_icon_names);
         } },
    };
};

TForm::~TForm()
{
    // The controls' peers live inside the window's: they go first.
    Hide();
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
    // A form of no application has no icon.
    static const TIconGroup no_icon;
    const TFormOwner* owner = owner_of(*this);
    std::unique_ptr<TFormPeer> window = window_system::create_form_peer(*this, owner ? owner->Icon() : no_icon);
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
            if (TFormOwner* owner = owner_of(*this))
                owner->Dispatch(*button, [button] { button->Click(); });
            else
                button->Click();
            return true;
        }
    }
    return false;
}

void TForm::Close()
{
    TFormOwner* owner = owner_of(*this);
    if (owner && owner->MainForm() == this)
        owner->Terminate();
    else
        Hide();
}

// The window has the size already: only the bounds the form holds change.
void TForm::ClientResized(int width, int height)
{
    const AreaSize from { ClientWidth(), ClientHeight() };
    keep_bounds(Left(), Top(), width, height);
    const AreaSize to { ClientWidth(), ClientHeight() };
    if (to == from)
        return;
    for (TControl* control : m_controls)
        control->ParentResized(from, to);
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
    return set_published_property<TForm>(*this, TFormProperties::table, name, value)
        || TControl::SetPublishedProperty(name, value);
}
