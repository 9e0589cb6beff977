/*
 * Seeks and reads over a borrowed byte span, keeping the position within [0, size].
 */
#include "stream.h"

#include <algorithm>
#include <cstring>

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const std::int64_t size = Size();
    std::int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = Position(); break;
    case TSeekOrigin::soEnd: base = size; break;
    }
    // Clamp before adding so that no offset can overflow.
    const std::int64_t target = offset < 0 ? base - std::min(base, -std::max(offset, -size))
                                           : base + std::min(offset, size - base);
    // With size 10, position 4 and offset -7 from the current position, the target is 4 - min(4,
    // 7), that is 0.
    m_position = static_cast<std::size_t>(target);
    return target;
}

std::size_t TCustomMemoryStream::Read(std::span<std::byte> buffer)
{
    const auto remaining = RemainingInPlace();
    const std::size_t count = std::min(buffer.size(), remaining.size());
    if (count != 0)
        std::memcpy(buffer.data(), remaining.data(), count);
    // The count never exceeds what remains, so the position stays at or below the size.
    m_position += count;
    return count;
}
