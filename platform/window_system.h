#pragma once

#include <memory>
#include <span>
#include <string_view>

// The seam between the layer and the window system: the layer calls only this,
// and each backend implements it, platform/fltk/ on Linux and platform/win32/
// on Windows (tests/seam/ records what the layer asks of it). What a backend
// tells the layer in turn goes through window_events.h.

class TButton;
class TForm;
class TImage;
class TIconGroup;

class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    // The control's bounds or caption changed.
    virtual void Update() = 0;
    // The control must be painted again.
    virtual void Invalidate() = 0;
    // The control takes the keyboard focus.
    virtual void SetFocus() = 0;
};

class TFormPeer : public TControlPeer {
public:
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

enum class TErrorChoice {
    Continue,
    Quit,
};

namespace window_system {

// Connects to the display; raises Exception when there is none.
void initialize();

// The window's icon is the application's: its images, or for the executable's
// own icon group, its name, for a window system that loads it from there.
std::unique_ptr<TFormPeer> create_form_peer(TForm& form, const TIconGroup& icon);
std::unique_ptr<TControlPeer> create_button_peer(TButton& button, TFormPeer& parent);
std::unique_ptr<TControlPeer> create_image_peer(TImage& image, TFormPeer& parent);

// Waits for events and dispatches them; what they tell the layer comes through
// window_events.h. False when the window system ends the program's run (a quit
// message): the application terminates.
[[nodiscard]] bool wait_for_events();

// The application was ended: the wait for events in progress, or the next
// one, returns rather than waiting for another event.
void wake() noexcept;

// A modal dialog with the message; returns what the user chose.
TErrorChoice show_error_dialog(std::string_view title, std::string_view message);

// A modal dialog with the message and one button to close it, for an error that
// ends the program; returns at once when no display is open.
void show_fatal_error(std::string_view title, std::string_view message);

}
