#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// An allocator whose resize leaves new bytes as they are: the decoder writes
// every byte of a bitmap, so zeroing them first would only touch them twice.
template<typename T>
struct TUninitialisedAllocator : std::allocator<T> {
    template<typename U>
    struct rebind {
        using other = TUninitialisedAllocator<U>;
    };
    TUninitialisedAllocator() noexcept = default;
    template<typename U>
    TUninitialisedAllocator(const TUninitialisedAllocator<U>&) noexcept // NOLINT(google-explicit-constructor): allocators convert implicitly
    {
    }
    template<typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template<typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        std::construct_at(p, std::forward<Args>(args)...);
    }
};

using TPixels = std::vector<std::uint8_t, TUninitialisedAllocator<std::uint8_t>>;

// Decoded pixels, row after row with no padding: one byte a pixel for gray, three (R, G, B) for colour.
struct TBitmap {
    int width = 0;
    int height = 0;
    int channels = 3;
    TPixels pixels;

    bool Empty() const noexcept { return width == 0 || height == 0; }
    std::size_t Stride() const noexcept { return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels); }
};
