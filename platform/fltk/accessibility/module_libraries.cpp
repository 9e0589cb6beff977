#include "module_libraries.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <dlfcn.h>

namespace fltk::accessibility {

namespace {

struct Library {
    const char* soname;
    const char* package;
};

// The module's libraries and theirs, each after those it needs. FLTK and the
// C++ runtime are not here: the program itself could not have started without
// them.
constexpr std::array k_libraries {
    Library { "libglib-2.0.so.0", "libglib2.0-0" },
    Library { "libgobject-2.0.so.0", "libglib2.0-0" },
    Library { "libdbus-1.so.3", "libdbus-1-3" },
    Library { "libatspi.so.0", "libatspi2.0-0" },
    Library { "libatk-1.0.so.0", "libatk1.0-0" },
    Library { "libatk-bridge-2.0.so.0", "libatk-bridge2.0-0" },
};

// A library is missing when the loader cannot open its own file; one that
// fails for a library it needs is that library's fault.
bool missing(const Library& library)
{
    if (void* handle = dlopen(library.soname, RTLD_LAZY | RTLD_LOCAL)) {
        (void)dlclose(handle);
        return false;
    }
    const char* error = dlerror();
    const std::string_view soname = library.soname;
    return error && std::string_view(error).starts_with(soname)
        && std::string_view(error).substr(soname.size()).starts_with(": cannot open shared object file");
}

std::string joined(const std::vector<std::string_view>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}

std::string missing_module_libraries()
{
    std::vector<std::string_view> sonames;
    std::vector<std::string_view> packages;
    for (const Library& library : k_libraries) {
        if (!missing(library))
            continue;
        sonames.emplace_back(library.soname);
        if (std::find(packages.begin(), packages.end(), library.package) == packages.end())
            packages.emplace_back(library.package);
    }
    if (sonames.empty())
        return {};
    return joined(sonames) + (sonames.size() == 1 ? " is" : " are") + " missing; on Debian, "
        + (packages.size() == 1 ? "the package " : "the packages ") + joined(packages) + " bring"
        + (packages.size() == 1 ? "s" : "") + (sonames.size() == 1 ? " it" : " them");
}

}
