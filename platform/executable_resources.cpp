#include "executable_resources.h"

#include "ascii.h"

std::string TExecutableResource::Bytes() const
{
    std::size_t size = 0;
    for (std::string_view piece : pieces)
        size += piece.size();
    std::string bytes;
    bytes.reserve(size);
    for (std::string_view piece : pieces)
        bytes.append(piece);
    return bytes;
}

const TExecutableResource* find_executable_resource(std::string_view type, std::string_view name)
{
    for (const TExecutableResource& resource : executable_resources)
        if (ascii_iequals(resource.type, type) && ascii_iequals(resource.name, name))
            return &resource;
    return nullptr;
}
