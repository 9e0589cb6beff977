#include "module_libraries.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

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

// The folders the loader looks in for a library the program names: the
// program's own run path, LD_LIBRARY_PATH and the system's folders. Asked of
// the loader, which loads nothing to answer.
std::vector<std::string> search_folders()
{
    void* program = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!program)
        return {};
    Dl_serinfo size {};
    std::vector<std::string> folders;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::vector<Dl_serinfo> info((size.dls_size + sizeof(Dl_serinfo) - 1) / sizeof(Dl_serinfo));
        info[0] = size;
        if (dlinfo(program, RTLD_DI_SERINFO, info.data()) == 0)
            for (unsigned i = 0; i < info[0].dls_cnt; ++i)
                folders.emplace_back(info[0].dls_serpath[i].dls_name); // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic): the loader's flexible array
    }
    (void)dlclose(program);
    return folders;
}

bool found(const Library& library, const std::vector<std::string>& folders)
{
    return std::any_of(folders.begin(), folders.end(),
        [&](const std::string& folder) { return access((folder + "/" + library.soname).c_str(), F_OK) == 0; });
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
    return missing_module_libraries(search_folders());
}

std::string missing_module_libraries(const std::vector<std::string>& folders)
{
    std::vector<std::string_view> sonames;
    std::vector<std::string_view> packages;
    for (const Library& library : k_libraries) {
        if (found(library, folders))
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
