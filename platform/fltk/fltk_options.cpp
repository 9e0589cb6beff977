#include "fltk_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>

#include "settings_file.h"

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

constexpr const char* k_vendor = "fltk.org";
constexpr const char* k_application = "fltk";

// The folders FLTK 1.3 keeps a vendor's files in, as Fl_Preferences' roots
// find them: the user's under $HOME/.fltk, the system-wide one when there is
// no HOME.
std::string system_folder()
{
    return std::string("/etc/fltk/") + k_vendor;
}

std::string user_folder()
{
    const char* home = std::getenv("HOME");
    if (!home)
        return system_folder();
    std::string folder = home;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + ".fltk/" + k_vendor;
}

// The file in `folder`, opened by FLTK only once it is known to be a small
// regular file; anything else is left unread, and said so once.
std::optional<Fl_Preferences> open_settings(const std::string& folder)
{
    const std::string path = folder + "/" + k_application + ".prefs";
    const SettingsFile file = check_settings_file(path);
    if (file.state == SettingsFile::State::readable)
        return std::optional<Fl_Preferences>(std::in_place, folder.c_str(), k_vendor, k_application);
    if (file.state == SettingsFile::State::refused)
        (void)std::fprintf(stderr, "%s: FLTK's settings in %s are not read, as %s; its defaults hold\n",
            program_invocation_short_name, path.c_str(), file.why.c_str());
    return std::nullopt;
}

}

OptionValues read_options(Fl_Preferences* system, Fl_Preferences* user)
{
    OptionValues values {};
    for (const OptionKey& entry : k_option_keys)
        values[entry.option] = entry.fltk_default;
    if (const int group = system ? options_group(*system) : -1; group >= 0) {
        Fl_Preferences options(*system, group);
        for (const OptionKey& entry : k_option_keys) {
            int value = 0;
            options.get(entry.key, value, entry.fltk_default);
            values[entry.option] = static_cast<unsigned char>(value);
        }
    }
    if (const int group = user ? options_group(*user) : -1; group >= 0) {
        Fl_Preferences options(*user, group);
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
    std::optional<Fl_Preferences> system = open_settings(system_folder());
    std::optional<Fl_Preferences> user = open_settings(user_folder());
    const OptionValues values
        = read_options(system ? &*system : nullptr, user ? &*user : nullptr);
    std::memcpy(fltk_option_values(), values.data(), values.size());
    fltk_options_read() = 1;
}

}
