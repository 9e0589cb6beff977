#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <png.h>

namespace e2e {

// The icon drawn for the program at one size, from its own PNG in
// resources/icons/, decoded by libpng: 0xAARRGGBB row by row.
inline std::vector<std::uint32_t> icon_art(int size)
{
    const std::string path = std::string(LEOPARD_ICONS) + "/leopard-" + std::to_string(size) + ".png";
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> rgba;
    if (png_image_begin_read_from_file(&png, path.c_str())) {
        png.format = PNG_FORMAT_RGBA;
        rgba.resize(PNG_IMAGE_SIZE(png));
        if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr))
            rgba.clear();
    }
    png_image_free(&png);
    std::vector<std::uint32_t> argb;
    argb.reserve(rgba.size() / 4);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        argb.push_back(std::uint32_t { rgba[i + 3] } << 24 | std::uint32_t { rgba[i] } << 16 | std::uint32_t { rgba[i + 1] } << 8 | rgba[i + 2]);
    return argb;
}

}
