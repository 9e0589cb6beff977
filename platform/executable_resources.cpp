#include "executable_resources.h"

#include "ascii.h"
#include "resource_list.h"

std::string TExecutableResource::Bytes() const
{
    return join_pieces(pieces);
}

const TExecutableResource* find_executable_resource(std::string_view type, std::string_view name)
{
    for (const TExecutableResource& resource : executable_resources)
        if (ascii_iequals(resource.type, type) && ascii_iequals(resource.name, name))
            return &resource;
    return nullptr;
}
