#include "fltk_options.h"

#include <cstring>

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>

// FLTK 1.3 reads its options the first time one is asked for (Fl::option), and
// rewrites both preference files while doing so: it opens the group "options"
// by name, which marks the file's tree changed even when the group is there
// (Fl_Preferences::Node::addChild), and a changed tree is written out, the file
// truncated first, when its root goes. A copy started while another truncates
// reads nothing and writes back an empty group: the user's settings are lost.
// Without the file, it creates the folders and the file. No part of FLTK's API
// turns this off or hands FLTK its options unread, and Fl::option(opt, value)
// reads first, so the backend reads the files itself, the same way and through
// Fl_Preferences but changing nothing, and stores the result where FLTK keeps
// it, with the mark that the options have been read.

namespace fltk {

namespace {

static_assert(k_option_count == Fl::OPTION_LAST);

struct OptionKey {
    Fl::Fl_Option option;
    const char* key;
    unsigned char fltk_default;
};

// As Fl::option reads them, with its defaults for a missing system-wide value.
constexpr std::array k_option_keys {
    OptionKey { Fl::OPTION_ARROW_FOCUS, "ArrowFocus", 0 },
    OptionKey { Fl::OPTION_VISIBLE_FOCUS, "VisibleFocus", 1 },
    OptionKey { Fl::OPTION_DND_TEXT, "DNDText", 1 },
    OptionKey { Fl::OPTION_SHOW_TOOLTIPS, "ShowTooltips", 1 },
    OptionKey { Fl::OPTION_FNFC_USES_GTK, "FNFCUsesGTK", 1 },
};
static_assert(k_option_keys.size() == k_option_count);

// A group found by its place among the root's groups: finding it by name would
// mark the tree changed, and create the group when it is missing.
int options_group(Fl_Preferences& root)
{
    for (int index = 0; index < root.groups(); ++index)
        if (std::strcmp(root.group(index), "options") == 0)
            return index;
    return -1;
}

// FLTK keeps the options and the mark that it has read them in private members
// of Fl. An explicit instantiation may name private members, so this template,
// instantiated once below, is how the backend reaches them; the friends it
// defines are the only way to use it. The compiler checks the names and types
// against FLTK's header, so a FLTK without them stops this from building.
unsigned char* fltk_option_values();
unsigned char& fltk_options_read();

template<unsigned char (*Values)[Fl::OPTION_LAST], unsigned char* Read>
struct PrivateOptions {
    friend unsigned char* fltk_option_values() { return *Values; }
    friend unsigned char& fltk_options_read() { return *Read; }
};

template struct PrivateOptions<&Fl::options_, &Fl::options_read_>;

}

OptionValues read_options(Fl_Preferences& system, Fl_Preferences& user)
{
    OptionValues values {};
    for (const OptionKey& entry : k_option_keys)
        values[entry.option] = entry.fltk_default;
    if (const int group = options_group(system); group >= 0) {
        Fl_Preferences options(system, group);
        for (const OptionKey& entry : k_option_keys) {
            int value = 0;
            options.get(entry.key, value, entry.fltk_default);
            values[entry.option] = static_cast<unsigned char>(value);
        }
    }
    if (const int group = options_group(user); group >= 0) {
        Fl_Preferences options(user, group);
        for (const OptionKey& entry : k_option_keys) {
            int value = -1;
            options.get(entry.key, value, -1);
            if (value >= 0)
                values[entry.option] = static_cast<unsigned char>(value);
        }
    }
    return values;
}

void load_options()
{
    if (fltk_options_read())
        return;
    Fl_Preferences system(Fl_Preferences::SYSTEM, "fltk.org", "fltk");
    Fl_Preferences user(Fl_Preferences::USER, "fltk.org", "fltk");
    const OptionValues values = read_options(system, user);
    std::memcpy(fltk_option_values(), values.data(), values.size());
    fltk_options_read() = 1;
}

}
