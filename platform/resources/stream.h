#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/object.h"

enum class TSeekOrigin {
    soBeginning,
    soCurrent,
    soEnd
};

// A sequence of bytes read from a position.
class TStream : public TObject {
public:
    virtual std::int64_t Size() const = 0;
    virtual std::int64_t Position() const = 0;
    // Moves the position, clamped to [0, Size()], and returns it.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    // Copies up to buffer.size() bytes from the position on and returns how many.
    virtual std::size_t Read(std::span<std::byte> buffer) = 0;

    // The bytes from the position to the end when the stream holds them in
    // memory, so that readers can work on them in place; empty otherwise.
    virtual std::span<const std::byte> RemainingInPlace() const { return {}; }
};

// A read-only stream over bytes that someone else owns and keeps alive.
class TCustomMemoryStream : public TStream {
public:
    explicit TCustomMemoryStream(std::span<const std::byte> memory) noexcept
        : m_memory(memory) {}

    std::span<const std::byte> Memory() const noexcept { return m_memory; }

    std::int64_t Size() const override { return static_cast<std::int64_t>(m_memory.size()); }
    std::int64_t Position() const override { return static_cast<std::int64_t>(m_position); }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::size_t Read(std::span<std::byte> buffer) override;
    std::span<const std::byte> RemainingInPlace() const override { return m_memory.subspan(m_position); }

private:
    std::span<const std::byte> m_memory;
    std::size_t m_position = 0;
};
