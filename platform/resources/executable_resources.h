#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

// Resources compiled into the executable, as a Windows executable carries them
// in a resource section: a type, a name and the bytes, which last as long as
// the program. The pieces lie end to end in one array, as the build's
// embedding lays them out, so the bytes are read in place.
struct TExecutableResource {
    std::string_view type; // "RCDATA", "ICON"
    std::string_view name;
    std::span<const std::string_view> pieces;

    std::string_view Bytes() const noexcept;
};

// The table every Linux program defines (see src/executable_resources.cpp). A
// Windows executable has none: its resources are found in its resource section.
extern const std::span<const TExecutableResource> k_executable_resources;

// The resource of that type and name, names compared without regard to ASCII
// case; nullptr when absent. On Windows, "ICON" is the icon group of that name,
// given in the icon file's layout that read_icon_group reads.
const TExecutableResource* find_executable_resource(std::string_view type, std::string_view name);
