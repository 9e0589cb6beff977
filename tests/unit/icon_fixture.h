#pragma once

#include <cstdint>
#include <string>

// A one-entry icon file around a 2 × 2 image of the given bits per pixel.
inline std::string tiny_icon(int bits, std::uint32_t declared_size = 0)
{
    std::string dib(40, '\0');
    dib[0] = 40;
    dib[4] = 2;
    dib[8] = 4; // image and mask
    dib[12] = 1;
    dib[14] = static_cast<char>(bits);
    dib.append(static_cast<std::size_t>(2 * 2 * bits / 8), '\x7f');
    dib.append(8, '\0'); // the mask, rows padded to four bytes
    const std::uint32_t size = declared_size ? declared_size : static_cast<std::uint32_t>(dib.size());
    std::string file { 0, 0, 1, 0, 1, 0 };
    const char entry[16] = { 2, 2, 0, 0, 1, 0, static_cast<char>(bits), 0,
        static_cast<char>(size & 0xff), static_cast<char>(size >> 8), 0, 0, 22, 0, 0, 0 };
    file.append(entry, sizeof entry);
    return file + dib;
}

// An icon file whose directory lists `count` images, all pointing at the same
// `data` and claiming to be width × height (256 is stored as 0).
inline std::string icon_directory(std::uint32_t count, int width, int height, const std::string& data)
{
    std::string file { 0, 0, 1, 0, static_cast<char>(count & 0xff), static_cast<char>(count >> 8) };
    const std::uint32_t offset = 6 + 16 * count;
    const auto size = static_cast<std::uint32_t>(data.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const char entry[16] = { static_cast<char>(width & 0xff), static_cast<char>(height & 0xff), 0, 0, 1, 0, 32, 0,
            static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16), static_cast<char>(size >> 24),
            static_cast<char>(offset), static_cast<char>(offset >> 8), static_cast<char>(offset >> 16), 0 };
        file.append(entry, sizeof entry);
    }
    return file + data;
}

// A 32-bit DIB of width × height with its mask, every pixel the same.
inline std::string icon_dib(int width, int height)
{
    std::string dib(40, '\0');
    dib[0] = 40;
    dib[4] = static_cast<char>(width & 0xff);
    dib[5] = static_cast<char>(width >> 8);
    dib[8] = static_cast<char>((2 * height) & 0xff);
    dib[9] = static_cast<char>((2 * height) >> 8);
    dib[12] = 1;
    dib[14] = 32;
    dib.append(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, '\x40');
    dib.append(static_cast<std::size_t>((width + 31) / 32 * 4) * static_cast<std::size_t>(height), '\0');
    return dib;
}

// The start of a PNG: its signature and a header chunk declaring width × height.
inline std::string png_header(std::uint32_t width, std::uint32_t height)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string { 0, 0, 0, 13 } + "IHDR";
    for (const std::uint32_t value : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<char>(value >> shift));
    png += std::string { 8, 6, 0, 0, 0 };
    return png;
}
