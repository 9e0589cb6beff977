// read_icon_group either refuses the bytes with Exception or yields images that
// are what they claim: a size in 1..256, and pixel rows or a PNG of exactly that
// size, lying inside the bytes given (every pixel is read, for the sanitizers).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/exception.h"
#include "platform/graphics/icon_group.h"

namespace {

constexpr std::string_view k_png_signature = "\x89PNG\r\n\x1a\n";

std::uint32_t big_endian(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

// The PNG's first chunk must be its IHDR, which declares the size.
void check_png(const TIconImage& image)
{
    const std::string_view png = image.png;
    fuzz_check(png.starts_with(k_png_signature), "PNG image without the PNG signature");
    fuzz_check(png.size() >= 24, "PNG image too short to hold its IHDR");
    fuzz_check(png.substr(12, 4) == "IHDR", "PNG image whose first chunk is not IHDR");
    fuzz_check(big_endian(png, 16) == static_cast<std::uint32_t>(image.width), "PNG width differs from the entry's");
    fuzz_check(big_endian(png, 20) == static_cast<std::uint32_t>(image.height), "PNG height differs from the entry's");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<TIconImage> images;
    try {
        images = read_icon_group(bytes);
    } catch (const Exception&) {
        return 0;
    } catch (...) {
        fuzz_fail("read_icon_group raised something other than Exception");
    }
    fuzz_check(!images.empty(), "an icon group with no images");
    for (const TIconImage& image : images) {
        fuzz_check(image.width >= 1 && image.width <= 256, "image width outside 1..256");
        fuzz_check(image.height >= 1 && image.height <= 256, "image height outside 1..256");
        fuzz_check(image.bgra_rows.empty() != image.png.empty(), "image is neither pixels nor PNG, or both");
        const std::string_view stored = image.png.empty() ? image.bgra_rows : image.png;
        fuzz_check(stored.data() >= bytes.data() && stored.data() + stored.size() <= bytes.data() + bytes.size(),
            "image that views bytes outside the file");
        if (!image.png.empty()) {
            check_png(image);
            continue;
        }
        fuzz_check(image.bgra_rows.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4,
            "image whose pixel count differs from its size");
        std::uint32_t all = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                all |= image.Argb(x, y);
        (void)all;
    }
    return 0;
}
