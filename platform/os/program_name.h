#pragma once

#include <string>

// The name the program was started as, without directory (and, on Windows,
// without ".exe"): the dialogs' title before there is a main form.
std::string program_name();
