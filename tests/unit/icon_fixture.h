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
