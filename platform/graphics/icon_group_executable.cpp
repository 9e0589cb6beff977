// The executable's own icon group, read when it is first asked for. Apart from
// the icon file reader, which the build's icon tool links without the
// executable's resources.
#include "icon_group.h"
#include "platform/resources/executable_resources.h"

TIconGroup TIconGroup::OfExecutable(std::string_view name)
{
    TIconGroup group;
    group.m_executable_name = name;
    group.m_read = false;
    return group;
}

std::span<const TIconImage> TIconGroup::Images() const
{
    if (!m_read) {
        // The executable's bytes last as long as the program.
        if (const TExecutableResource* resource = find_executable_resource("ICON", m_executable_name))
            m_images = read_icon_group(resource->Bytes());
        m_read = true;
    }
    return m_images;
}
