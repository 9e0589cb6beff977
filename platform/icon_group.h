#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One image of an application icon: straight RGBA pixels, or PNG bytes for the
// window system to decode (large icons are stored as PNG).
struct TIconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::string png;
};

// The images of an icon file (the Windows .ico layout: 32-bit images with an AND
// mask, or PNG). Raises Exception naming what is wrong when the bytes are not one.
std::vector<TIconImage> read_icon_group(std::string_view bytes);
