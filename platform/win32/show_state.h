#pragma once

#include <optional>

#include <windows.h>

#include "platform/form.h"

namespace win32 {

// The ShowWindow command that shows a form in its stored `state`, or, for the
// main window's first show, in the state its launcher asked for (`launcher`,
// STARTUPINFO's wShowWindow): a start minimised or maximised, as a shortcut
// set to run so or `start /min` asks, wins over the stored state. A normal
// start, which is what every launcher asks unless told otherwise, leaves the
// stored state; so does a hidden one, which would leave a user no window to
// reach the program by.
int show_command(TWindowState state, std::optional<int> launcher = std::nullopt) noexcept;

// The state the program's launcher asked for its first window, the first time
// this is asked in the process; after that, or when the launcher asked none,
// nothing. The request is the process's and is for one show, as the system's
// own rule for a program's first window takes it.
std::optional<int> take_launcher_show_command() noexcept;

}
