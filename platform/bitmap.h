#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decoded pixels, row after row with no padding: one byte a pixel for gray, three (R, G, B) for colour.
struct TBitmap {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> pixels;

    bool Empty() const noexcept { return width == 0 || height == 0; }
    std::size_t Stride() const noexcept { return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels); }
};
