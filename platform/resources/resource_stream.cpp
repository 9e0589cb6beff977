/*
 * Streams a registered resource's value in place, found by name.
 */
#include "resource_stream.h"

#include <string>

#include "platform/exception.h"

// The span covers the value's bytes where the string holds them; an empty value gives an empty
// stream.
TLResourceStream::TLResourceStream(const TLResource& resource) noexcept
    : TCustomMemoryStream(std::as_bytes(std::span(resource.Value())))
    , m_resource(&resource)
{
}

TLResourceStream TLResourceStream::Open(std::string_view name)
{
    const TLResource* resource = ResourceList->Find(name);
    if (!resource)
        throw EResNotFound("Resource \"" + std::string(name) + "\" not found");
    return TLResourceStream(*resource);
}
