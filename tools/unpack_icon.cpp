// unpack_icon <in.ico> <out.ico>
//
// Rewrites an icon file so that every image is an uncompressed 32-bit DIB:
// PNG images are decoded here, at build time, so the program inflates nothing
// when it starts. The images, their order and their pixels stay as they were.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>

namespace {

std::uint32_t le(const std::string& bytes, std::size_t offset, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<std::uint8_t>(bytes.at(offset + i));
    return value;
}

void put(std::string& out, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xff);
}

// A BITMAPINFOHEADER, bottom-up BGRA rows, and an all-clear AND mask: the alpha
// channel says what is transparent.
std::string dib_from_png(const std::string& png_bytes, int width, int height)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, png_bytes.data(), png_bytes.size()))
        throw std::runtime_error(std::string("PNG: ") + png.message);
    if (static_cast<int>(png.width) != width || static_cast<int>(png.height) != height)
        throw std::runtime_error("PNG size differs from the directory's");
    png.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> bgra(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bgra.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG: ") + png.message);
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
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
    for (std::uint32_t y = h; y-- > 0;)
        dib.append(reinterpret_cast<const char*>(bgra.data()) + std::size_t { y } * w * 4, std::size_t { w } * 4);
    dib.append(std::size_t { mask_stride } * h, '\0');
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
        const std::uint32_t count = le(file, 4, 2);
        std::vector<std::string> images;
        std::string directory = file.substr(0, 6);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = 6 + 16 * std::size_t { i };
            const int width = static_cast<int>(le(file, entry, 1) == 0 ? 256 : le(file, entry, 1));
            const int height = static_cast<int>(le(file, entry + 1, 1) == 0 ? 256 : le(file, entry + 1, 1));
            std::string data = file.substr(le(file, entry + 12, 4), le(file, entry + 8, 4));
            if (data.starts_with("\x89PNG"))
                data = dib_from_png(data, width, height);
            images.push_back(std::move(data));
            directory += file.substr(entry, 8); // size, colours, planes, bits
            directory += std::string(8, '\0');  // size and offset, set below
        }
        std::size_t offset = directory.size();
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string fields;
            put(fields, static_cast<std::uint32_t>(images[i].size()), 4);
            put(fields, static_cast<std::uint32_t>(offset), 4);
            directory.replace(6 + 16 * std::size_t { i } + 8, 8, fields);
            offset += images[i].size();
        }
        std::ofstream out(argv[2], std::ios::binary);
        out << directory;
        for (const std::string& image : images)
            out << image;
        if (!out)
            throw std::runtime_error("cannot write " + std::string(argv[2]));
    } catch (const std::exception& error) {
        std::cerr << "unpack_icon: " << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
