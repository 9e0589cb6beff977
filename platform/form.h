#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "control.h"

class TForm;
class TIconGroup;

// The form class's published members, by name, for the description reader: the
// fields that receive the controls it creates and the methods its events name.
struct TPublishedField {
    std::string_view name;
    // Stores the component in the field; false when it is not of the field's type.
    bool (*store)(TForm& form, TComponent& component);
};

struct TPublishedMethod {
    std::string_view name;
    TNotifyEvent (*bind)(TForm& form);
};

struct TFormClass {
    std::string_view class_name;
    std::span<const TPublishedField> fields;
    std::span<const TPublishedMethod> methods;
};

namespace detail {
template<typename>
struct member_of;
template<typename C, typename T>
struct member_of<T C::*> {
    using owner = C;
    using type = T;
};
}

// published_field<&TForm1::Button1>("Button1")
template<auto Field>
constexpr TPublishedField published_field(std::string_view name)
{
    using Form = typename detail::member_of<decltype(Field)>::owner;
    using Pointer = typename detail::member_of<decltype(Field)>::type;
    return { name, [](TForm& form, TComponent& component) {
                auto* typed = dynamic_cast<Pointer>(&component);
                if (!typed)
                    return false;
                static_cast<Form&>(form).*Field = typed;
                return true;
            } };
}

// published_method<&TForm1::Button1Click>("Button1Click")
template<auto Method>
constexpr TPublishedMethod published_method(std::string_view name)
{
    using Form = typename detail::member_of<decltype(Method)>::owner;
    return { name, [](TForm& form) -> TNotifyEvent {
                Form& typed = static_cast<Form&>(form);
                return [&typed](TObject& sender) { (typed.*Method)(sender); };
            } };
}

enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};
enum class TFormBorderStyle {
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin,
};
enum TBorderIcon : unsigned {
    biSystemMenu = 1,
    biMinimize = 2,
    biMaximize = 4,
    biHelp = 8,
};
using TBorderIcons = unsigned;
enum class TWindowState {
    wsNormal,
    wsMinimized,
    wsMaximized,
};
enum class TDialogKey {
    Enter,
    Escape,
};

// The application a form belongs to, as the form sees it: TApplication is one,
// and a form finds it as its owner. Declared here, so that the form depends on
// nothing of the application's, which holds its forms.
class TFormOwner {
public:
    // The icon the form's window shows.
    virtual const TIconGroup& Icon() const noexcept = 0;
    virtual TForm* MainForm() const noexcept = 0;
    // Ends the run, as closing the main form does.
    virtual void Terminate() noexcept = 0;
    // Runs an event handler; nothing escapes it.
    virtual void Dispatch(TObject& sender, const std::function<void()>& handler) noexcept = 0;

protected:
    TFormOwner() = default;
    ~TFormOwner() = default;
    TFormOwner(const TFormOwner&) = default;
    TFormOwner& operator=(const TFormOwner&) = default;
};

// What BorderStyle and BorderIcons make of the window's frame, for each backend
// to draw with its window system's means, so that a style means one frame on
// every system. The boxes need the system menu, as on Windows; the help box
// is a dialog's alone.
struct TFormFrame {
    bool caption = true;  // a title bar, with the frame around it
    bool sizeable = true; // the user may resize the window
    bool system_menu = true;
    bool minimize_box = true;
    bool maximize_box = true;
    bool help_box = false;
    bool tool_window = false; // a palette's small title bar, kept off the taskbar
    bool dialog = false;      // a dialog's frame

    friend bool operator==(const TFormFrame&, const TFormFrame&) = default;
};

TFormFrame form_frame(TFormBorderStyle style, TBorderIcons icons) noexcept;

// Where a window is placed as it is made, as Position says.
enum class TPlacement {
    Stored,            // at the form's Left and Top
    System,            // where the window system puts a new window
    CentredOnScreen,   // on the screen it would stand on
    CentredOnWorkArea, // on that screen's work area, the part panels leave
    CentredOnForm,     // on another form's window
};

struct TFormPlacement {
    TPlacement placement = TPlacement::Stored;
    const TForm* over = nullptr; // the shown form it is centred on, for TPlacement::CentredOnForm

    friend bool operator==(const TFormPlacement&, const TFormPlacement&) = default;
};

// The main or owner form to centre on must be shown and not the form itself;
// else the form is centred on the screen. poDefaultSizeOnly keeps the stored
// place and, as the controls have fixed places, the stored size too.
TFormPlacement form_placement(const TForm& form) noexcept;

// When true, a form of a class derived from TForm cannot be made without a stored description.
inline bool RequireDerivedFormResource = false;

// A window. Its controls come from the stored description of its class, read by
// read_form_description (forms/form_description.h); a form has no frame of its
// own, so its size is its client size.
class TForm : public TControl {
public:
    using TControl::TControl;
    ~TForm() override;

    int ClientWidth() const noexcept { return Width(); }
    int ClientHeight() const noexcept { return Height(); }
    void SetClientWidth(int width) { SetWidth(width); }
    void SetClientHeight(int height) { SetHeight(height); }

    const std::string& LibVersion() const noexcept { return m_lib_version; }

    // How the window is placed, framed and shown: read as its window is made,
    // so a change reaches a shown form at its next Show.
    TPosition Position() const noexcept { return m_position; }
    void SetPosition(TPosition position) noexcept { m_position = position; }
    TFormBorderStyle BorderStyle() const noexcept { return m_border_style; }
    void SetBorderStyle(TFormBorderStyle style) noexcept { m_border_style = style; }
    TBorderIcons BorderIcons() const noexcept { return m_border_icons; }
    void SetBorderIcons(TBorderIcons icons) noexcept { m_border_icons = icons; }
    TWindowState WindowState() const noexcept { return m_window_state; }
    void SetWindowState(TWindowState state) noexcept { m_window_state = state; }

    // The controls on the form, in creation order.
    std::span<TControl* const> Controls() const noexcept { return m_controls; }
    void InsertControl(std::unique_ptr<TControl> control);
    // The controls that take the focus, in the order Tab visits them: by
    // TabOrder, those of equal order and those with none (after the rest) in
    // creation order.
    std::vector<TControl*> TabOrderList() const;

    // Makes the window and the peers of its controls, and gives the focus to the
    // first control in tab order; they live until Hide. The peers of the
    // controls that take the focus are made in tab order, so that each window
    // system's own order of the children, which its Tab key follows, is that
    // order too.
    void Show();
    bool Visible() const noexcept { return m_peer != nullptr; }
    // Closing the main form of the application that owns it terminates that
    // application; any other form hides.
    void Close();
    void Hide();

    // Enter presses the form's default button, Escape its cancel button, through
    // the dispatch of the application that owns the form; false when there is no
    // such button. Escape never closes the form.
    bool DialogKey(TDialogKey key);

    // The window system resized the client area: the form takes the size, which
    // its window has already, and its controls move by their anchors.
    void ClientResized(int width, int height);

    virtual const TFormClass& FormClass() const;

    // A form is a window of its own, never a child of another: this raises.
    void CreatePeer(TFormPeer& parent) override;
    bool SetPublishedProperty(std::string_view name, const TFormValue& value) override;

private:
    friend struct TFormProperties;

    std::vector<TControl*> m_controls;
    std::string m_lib_version;
    TPosition m_position = TPosition::poDesigned;
    TFormBorderStyle m_border_style = TFormBorderStyle::bsSizeable;
    TBorderIcons m_border_icons = biSystemMenu | biMinimize | biMaximize;
    TWindowState m_window_state = TWindowState::wsNormal;
};
