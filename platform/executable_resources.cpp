/*
 * Finds an embedded resource by type and name, both compared with ASCII letters folded, and
 * returns the first match or nullptr.
 */
#include "executable_resources.h"

#include "ascii.h"

std::string_view TExecutableResource::Bytes() const noexcept
{
    // No pieces gives an empty view.
    if (pieces.empty())
        return {};
    std::size_t size = 0;
    for (std::string_view piece : pieces)
        size += piece.size();
    // The view starts at the first piece and covers the summed length of them all.
    return { pieces.front().data(), size };
}

const TExecutableResource* find_executable_resource(std::string_view type, std::string_view name)
{
    for (const TExecutableResource& resource : executable_resources)
        if (ascii_iequals(resource.type, type) && ascii_iequals(resource.name, name))
            return &resource;
    return nullptr;
}
