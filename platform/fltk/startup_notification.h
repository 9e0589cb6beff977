#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <FL/Fl_Window.H>

namespace fltk {

// A launcher that starts the program with DESKTOP_STARTUP_ID shows that it is
// starting (a busy cursor, a task-bar entry) until the program's window carries
// that ID in _NET_STARTUP_ID and the program says "remove" for it on the root
// window, as the freedesktop startup-notification conventions ask.

// DESKTOP_STARTUP_ID, removed from the environment so that no program started
// later claims it; nothing when it is unset or empty.
std::optional<std::string> take_startup_id();

// The "remove" message for the ID, with the ID quoted and escaped where it
// holds a space, a quote or a backslash.
std::string startup_remove_message(std::string_view id);

// A client message carries 20 bytes; a longer message follows in more of them.
inline constexpr std::size_t k_startup_message_piece = 20;

// What the client messages carry, in order: the message and its terminating
// NUL, padded with NULs to whole pieces. A message that fills its pieces
// exactly still needs one more, for the NUL that ends it.
std::string startup_message_pieces(std::string_view message);

// Takes the ID once, at start-up, for the first window shown.
void begin_startup_notification();

// For the scope of a window's show(): sets _NET_STARTUP_ID on its X window as
// soon as FLTK has made it, which is before FLTK maps it, so that a window
// manager sees the ID when it is asked to map the window.
class StartupIdOnCreation {
public:
    explicit StartupIdOnCreation(const Fl_Window& window);
    ~StartupIdOnCreation();
    StartupIdOnCreation(const StartupIdOnCreation&) = delete;
    StartupIdOnCreation& operator=(const StartupIdOnCreation&) = delete;

private:
    bool m_watching = false;
};

// Once a window is mapped and painted: sends "remove" for the ID, once in the
// program's life; later calls do nothing.
void complete_startup_notification(const Fl_Window& window);

}
