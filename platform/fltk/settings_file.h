#pragma once

#include <cstddef>
#include <string>

namespace fltk {

// FLTK's preference files are small: its options group is a few lines.
inline constexpr std::size_t k_settings_file_limit = std::size_t { 16 } * 1024;

// Whether a settings file may be read: FLTK reads one with blocking stdio to
// its end, so a FIFO would hold the start until a writer came, a device such
// as /dev/zero for ever, and a large file for as long as reading it takes.
struct SettingsFile {
    enum class State {
        readable, // a regular file (or a link to one) of at most the limit
        missing,  // nothing there: FLTK's defaults, and nothing to say
        refused,  // anything else: `why` says what is wrong with it
    };
    State state = State::missing;
    std::string why;
};

// Looks at the file without opening anything but a regular file, and opens
// that without blocking, to see that it can be read and is still what was
// looked at.
SettingsFile check_settings_file(const std::string& path);

}
