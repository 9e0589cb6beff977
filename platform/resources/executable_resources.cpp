/*
 * Views all the pieces as one span starting at the first, since they lie end to end.
 */
#include "executable_resources.h"

std::string_view TExecutableResource::Bytes() const noexcept
{
    if (pieces.empty())
        return {};
    std::size_t size = 0;
    for (std::string_view piece : pieces)
        size += piece.size();
    return { pieces.front().data(), size };
}
