#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// libjpeg used directly, apart from the layer: to make fixtures and to check the
// layer's decoding against.

struct ReferenceImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes valid JPEG bytes with the layer's settings (full size, no block
// smoothing, the library's default transform, RGB for colour).
ReferenceImage reference_decode(std::string_view jpeg);

enum class Encoding { baseline, progressive };

// A width × height test pattern (smooth gradients and a few hard edges), in gray
// (1 channel) or colour (3).
std::string encode_pattern(int width, int height, int channels, Encoding encoding);
