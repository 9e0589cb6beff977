// Linux executables have no resource section: the program's resources are the
// compiled-in table its build generates.
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "platform/resources/executable_resources.h"

const TExecutableResource* find_executable_resource(std::string_view type, std::string_view name)
{
    for (const TExecutableResource& resource : k_executable_resources)
        if (ascii_iequals(resource.type, type) && ascii_iequals(resource.name, name))
            return &resource;
    return nullptr;
}

void release_executable_resource_pages(std::string_view bytes) noexcept
{
    const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t end = first + bytes.size();
    for (const TExecutableResource& resource : k_executable_resources) {
        const std::string_view whole = resource.Bytes();
        const auto whole_first = reinterpret_cast<std::uintptr_t>(whole.data());
        if (first < whole_first || end > whole_first + whole.size())
            continue;
        // The table is constant data, mapped read-only from the executable and
        // never written, so a page dropped is read again as it was.
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t lead = (page - first % page) % page;
        if (bytes.size() <= lead)
            return;
        const std::size_t length = (bytes.size() - lead) / page * page;
        if (length > 0)
            (void)madvise(const_cast<char*>(bytes.data() + lead), length, MADV_DONTNEED);
        return;
    }
}
