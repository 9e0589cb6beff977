// Linux executables have no resource section: the program's resources are the
// compiled-in table its build generates.
#include "platform/resources/executable_resources.h"
#include "platform/ascii.h"

const TExecutableResource* find_executable_resource(std::string_view type, std::string_view name)
{
    for (const TExecutableResource& resource : k_executable_resources)
        if (ascii_iequals(resource.type, type) && ascii_iequals(resource.name, name))
            return &resource;
    return nullptr;
}
