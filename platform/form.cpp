/*
 * Reads a form's stored properties into its fields, turns its border style and icons into the
 * frame its window shows, and turns its position into a placement. Show() makes the window's peer
 * first, then each control's peer inside it, then shows the window and focuses the first control
 * in tab order. Hide() and the destructor undo this, controls first. Dialog keys click a default
 * or cancel button, through the owning application when there is one, and closing the main form
 * ends that application.
 */
#include "form.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "button.h"
#include "exception.h"
#include "platform/forms/form_node.h"
#include "platform/forms/published.h"
#include "platform/graphics/icon_group.h"

namespace {

constexpr std::string_view k_base_class = "TForm";

constexpr TFormClass k_form_class { k_base_class, {}, {} };

// enumeration_value's result is cast straight to the enumeration, so each list keeps the order of
// its enumeration's values.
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

TFormFrame form_frame(TFormBorderStyle style, TBorderIcons icons) noexcept
{
    TFormFrame frame;
    // The minimize and maximize boxes need the system menu: biMinimize without biSystemMenu gives
    // no minimize box.
    frame.system_menu = (icons & biSystemMenu) != 0;
    frame.minimize_box = frame.system_menu && (icons & biMinimize) != 0;
    frame.maximize_box = frame.system_menu && (icons & biMaximize) != 0;
    switch (style) {
    case TFormBorderStyle::bsNone:
        // No border drops every box, whatever the icons say.
        return { .caption = false, .sizeable = false, .system_menu = false, .minimize_box = false, .maximize_box = false };
    case TFormBorderStyle::bsSingle:
        frame.sizeable = false;
        break;
    case TFormBorderStyle::bsSizeable:
        break;
    case TFormBorderStyle::bsDialog:
        frame.sizeable = false;
        frame.dialog = true;
        frame.minimize_box = frame.maximize_box = false;
        // A dialog keeps only a help box besides the menu, and that too only with the system menu.
        frame.help_box = frame.system_menu && (icons & biHelp) != 0;
        break;
    // Both tool styles lose the minimize and maximize boxes; only bsSizeToolWin stays resizable.
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin:
        frame.sizeable = style == TFormBorderStyle::bsSizeToolWin;
        frame.tool_window = true;
        frame.minimize_box = frame.maximize_box = false;
        break;
    }
    return frame;
}

TFormPlacement form_placement(const TForm& form) noexcept
{
    // Centring on another form needs a different, visible form; a null owner, one that is no form,
    // or the form itself gives the screen's centre instead.
    const auto centred_on = [&form](const TComponent* other) -> TFormPlacement {
        const auto* over = dynamic_cast<const TForm*>(other);
        if (over && over != &form && over->Visible())
            return { TPlacement::CentredOnForm, over };
        return { TPlacement::CentredOnScreen };
    };
    switch (form.Position()) {
    case TPosition::poDesigned:
    // These keep the stored bounds: they break out to Stored below, as any value the switch does
    // not list does.
    case TPosition::poDefaultSizeOnly:
        break;
    case TPosition::poDefault:
    case TPosition::poDefaultPosOnly:
        return { TPlacement::System };
    case TPosition::poScreenCenter:
        return { TPlacement::CentredOnScreen };
    case TPosition::poDesktopCenter:
        return { TPlacement::CentredOnWorkArea };
    case TPosition::poMainFormCenter:
        if (const TFormOwner* owner = owner_of(form))
            return centred_on(owner->MainForm());
        return { TPlacement::CentredOnScreen };
    case TPosition::poOwnerFormCenter:
        return centred_on(form.Owner());
    }
    return { TPlacement::Stored };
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

std::vector<TControl*> TForm::TabOrderList() const
{
    std::vector<TControl*> list;
    std::ranges::copy_if(m_controls, std::back_inserter(list), [](const TControl* control) { return control->CanFocus(); });
    // Negative tab orders sort after all others and the rest ascend; the stable sort keeps equal
    // orders in control order. Example: orders 2, -1, 0 sort as 0, 2, -1.
    std::ranges::stable_sort(list, {}, [](const TControl* control) {
        const int order = control->TabOrder();
        return std::pair { order < 0, order };
    });
    return list;
}

void TForm::Show()
{
    // A shown form is shown once; Hide() clears the peer so that it can be shown again.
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
    // The controls that take no focus keep their places among the others.
    const std::vector<TControl*> tab_order = TabOrderList();
    auto next_in_tab_order = tab_order.begin();
    // Each focusable control's place is taken by the next control in tab order, so focusable peers
    // are made in tab order while the others keep their places. Example: A (no focus), B (order
    // 1), C (order 0) are made as A, C, B.
    for (TControl* control : m_controls)
        (control->CanFocus() ? *next_in_tab_order++ : control)->CreatePeer(shown);
    shown.Show();
    if (!tab_order.empty())
        tab_order.front()->Peer()->SetFocus();
}

void TForm::Hide()
{
    // Also reached when the form was never shown, as from the destructor, with m_peer then empty.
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
        // Enter clicks the first default button in control order, any other key the first cancel
        // button; with an owner, the click runs through its Dispatch.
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
    // Closing the main form ends the application instead of hiding the window.
    if (owner && owner->MainForm() == this)
        owner->Terminate();
    else
        Hide();
}

// The window has the size already: only the bounds the form holds change.
void TForm::ClientResized(int width, int height)
{
    // Controls hear of a resize only when the stored client size really changed, with the old and
    // new size.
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
    // A form has its own window peer and is never a child of another form's window.
    throw Exception("A form cannot be placed on another form");
}

bool TForm::SetPublishedProperty(std::string_view name, const TFormValue& value)
{
    // Names missing from the form's table fall back to the properties every control has.
    return set_published_property<TForm>(*this, TFormProperties::k_table, name, value)
        || TControl::SetPublishedProperty(name, value);
}
