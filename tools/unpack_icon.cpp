// unpack_icon <in.ico> <out.ico>
//
// Rewrites an icon file so that every image is an uncompressed 32-bit DIB:
// PNG images are decoded here, at build time, so the program inflates nothing
// when it starts. The file is read by the layer's own icon reader; the images,
// their order and their pixels stay as they were.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <png.h>

#include "platform/graphics/icon_group.h"

namespace {

void put(std::string& out, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xff);
}

// The image's pixel rows as a 32-bit DIB stores them: bottom row first, B G R A.
std::string bgra_rows(const TIconImage& image)
{
    if (image.png.empty())
        return std::string(image.bgra_rows);
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, image.png.data(), image.png.size()))
        throw std::runtime_error(std::string("PNG: ") + png.message);
    png.format = PNG_FORMAT_BGRA;
    std::string top_down(PNG_IMAGE_SIZE(png), '\0');
    if (!png_image_finish_read(&png, nullptr, top_down.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG: ") + png.message);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    std::string rows;
    rows.reserve(top_down.size());
    for (auto y = static_cast<std::size_t>(image.height); y-- > 0;)
        rows.append(top_down, y * stride, stride);
    return rows;
}

// The AND mask of 32-bit rows, padded to four bytes a row: a set bit where the
// pixel is fully transparent, as icon editors write it.
std::string and_mask(std::string_view rows, std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t stride = (width + 31) / 32 * 4;
    std::string mask(std::size_t { stride } * height, '\0');
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            if (rows[(std::size_t { y } * width + x) * 4 + 3] == '\0')
                mask[std::size_t { y } * stride + x / 8] = static_cast<char>(mask[std::size_t { y } * stride + x / 8] | 0x80 >> (x % 8));
    return mask;
}

// A BITMAPINFOHEADER, the rows and their AND mask.
std::string dib(const TIconImage& image)
{
    const auto w = static_cast<std::uint32_t>(image.width);
    const auto h = static_cast<std::uint32_t>(image.height);
    const std::uint32_t mask_stride = (w + 31) / 32 * 4;
    std::string dib;
    put(dib, 40, 4);
    put(dib, w, 4);
    put(dib, 2 * h, 4);
    put(dib, 1, 2);
    put(dib, 32, 2);
    put(dib, 0, 4);
    put(dib, w * h * 4 + mask_stride * h, 4);
    dib.append(16, '\0'); // resolution and palette: none
    const std::string rows = bgra_rows(image);
    dib += rows;
    dib += and_mask(rows, w, h);
    return dib;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: unpack_icon <in.ico> <out.ico>\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            throw std::runtime_error("cannot read it");
        const std::vector<TIconImage> images = read_icon_group(file);
        std::vector<std::string> dibs;
        dibs.reserve(images.size());
        for (const TIconImage& image : images)
            dibs.push_back(dib(image));
        std::string directory;
        put(directory, 0, 2);
        put(directory, 1, 2);
        put(directory, static_cast<std::uint32_t>(images.size()), 2);
        std::size_t offset = 6 + 16 * images.size();
        for (std::size_t i = 0; i < images.size(); ++i) {
            // A stored 0 means 256; no palette, one plane, 32 bits.
            put(directory, static_cast<std::uint32_t>(images[i].width) & 0xff, 1);
            put(directory, static_cast<std::uint32_t>(images[i].height) & 0xff, 1);
            put(directory, 0, 2);
            put(directory, 1, 2);
            put(directory, 32, 2);
            put(directory, static_cast<std::uint32_t>(dibs[i].size()), 4);
            put(directory, static_cast<std::uint32_t>(offset), 4);
            offset += dibs[i].size();
        }
        std::ofstream out(argv[2], std::ios::binary);
        out << directory;
        for (const std::string& image : dibs)
            out << image;
        if (!out)
            throw std::runtime_error("cannot write " + std::string(argv[2]));
    } catch (const std::exception& error) {
        std::cerr << "unpack_icon: " << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
