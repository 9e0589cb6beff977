#pragma once

#include <string_view>

#include "resource_list.h"
#include "stream.h"

// A read-only stream over a registered resource's value, read in place. It keeps
// its entry, so readers can ask for the value type.
class TLResourceStream : public TCustomMemoryStream {
public:
    // The entry must outlive the stream; entries of ResourceList live for the process.
    explicit TLResourceStream(const TLResource& resource) noexcept;

    // Finds name in ResourceList; EResNotFound when it is not there.
    static TLResourceStream Open(std::string_view name);

    const TLResource& Resource() const noexcept { return *m_resource; }

private:
    const TLResource* m_resource;
};
