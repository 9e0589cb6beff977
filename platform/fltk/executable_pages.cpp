#include "executable_pages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/resources/executable_resources.h"

namespace fltk {

void release_executable_pages(std::string_view bytes) noexcept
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

}
