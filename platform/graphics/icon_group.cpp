#include "icon_group.h"

#include "platform/exception.h"

namespace {

constexpr std::string_view k_png_signature = "\x89PNG\r\n\x1a\n";

// An icon file declares its images' sizes and places; a hostile one can declare
// anything. Each entry is at most 256 × 256 (its size bytes cannot say more),
// and these bound what a whole file may make us decode: a real application
// icon has a dozen images at most.
constexpr std::uint32_t k_max_images = 64;
// Decoded RGBA bytes of all images together: sixteen images of 256 × 256.
constexpr std::size_t k_max_total_bytes = std::size_t { 16 } * 256 * 256 * 4;

[[noreturn]] void invalid(const std::string& what)
{
    throw Exception("Invalid icon: " + what);
}

std::uint32_t le(std::string_view bytes, std::size_t offset, std::size_t size)
{
    if (offset > bytes.size() || size > bytes.size() - offset)
        invalid("ends early");
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

// A 32-bit DIB: a BITMAPINFOHEADER with twice the height (image and mask),
// bottom-up BGRA rows; the alpha channel holds the transparency. The rows are
// used where they lie. Each refusal names its cause: a file that is nearly right
// is easier to mend when it says which part is not.
TIconImage read_dib(std::string_view dib, int width, int height, std::uint32_t number)
{
    constexpr std::uint32_t k_info_header = 40; // BITMAPINFOHEADER; the later ones extend it
    constexpr std::uint32_t k_bi_rgb = 0;
    constexpr std::uint32_t k_bi_bitfields = 3;
    const std::string image = "image " + std::to_string(number);
    const std::uint32_t header = le(dib, 0, 4);
    if (header < k_info_header)
        invalid(image + " has a header of " + std::to_string(header) + " bytes, shorter than a BITMAPINFOHEADER");
    const auto dib_width = static_cast<std::int32_t>(le(dib, 4, 4));
    const auto dib_height = static_cast<std::int32_t>(le(dib, 8, 4));
    const std::uint32_t bits = le(dib, 14, 2);
    const std::uint32_t compression = le(dib, 16, 4);
    if (bits != 32)
        invalid("only 32-bit images are read");
    if (compression == k_bi_bitfields)
        invalid(image + " has colour masks (BI_BITFIELDS); only plain 32-bit rows are read");
    if (compression != k_bi_rgb)
        invalid(image + " is compressed; only plain 32-bit rows are read");
    // An icon's rows are stored bottom row first, which a negative height would turn over.
    if (dib_height < 0)
        invalid(image + " has a negative height");
    if (dib_width != width || dib_height != 2 * height)
        invalid(image + " is not the size the directory gives");
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Both sizes come from the file: compare without a difference that could wrap.
    if (std::size_t { header } + pixels * 4 > dib.size())
        invalid("image data ends early");
    return { width, height, dib.substr(header, pixels * 4), {} };
}

// The window system decodes PNG images itself: their header must declare the
// size the directory gives, so that what it decodes is what was bounded here.
void check_png_size(std::string_view png, int width, int height, std::uint32_t number)
{
    constexpr std::size_t header_end = 8 + 4 + 4 + 8;
    if (png.size() < header_end || png.substr(12, 4) != "IHDR")
        invalid("image " + std::to_string(number) + " is a PNG without a header");
    const auto big_endian = [&](std::size_t offset) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<std::uint8_t>(png[offset + i]);
        return value;
    };
    if (big_endian(16) != static_cast<std::uint32_t>(width) || big_endian(20) != static_cast<std::uint32_t>(height))
        invalid("image " + std::to_string(number) + " is not the size the directory gives");
}

}

std::vector<TIconImage> read_icon_group(std::string_view bytes)
{
    if (le(bytes, 0, 2) != 0 || le(bytes, 2, 2) != 1)
        invalid("not an icon file");
    const std::uint32_t count = le(bytes, 4, 2);
    if (count == 0)
        invalid("no images");
    if (count > k_max_images)
        invalid("more than " + std::to_string(k_max_images) + " images");
    std::size_t total_bytes = 0;
    std::vector<TIconImage> images;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * std::size_t { i };
        // A stored 0 means 256.
        const int width = static_cast<int>(le(bytes, entry, 1) == 0 ? 256 : le(bytes, entry, 1));
        const int height = static_cast<int>(le(bytes, entry + 1, 1) == 0 ? 256 : le(bytes, entry + 1, 1));
        const std::uint32_t size = le(bytes, entry + 8, 4);
        const std::uint32_t offset = le(bytes, entry + 12, 4);
        if (offset > bytes.size() || size > bytes.size() - offset)
            invalid("image " + std::to_string(i + 1) + " lies outside the file");
        total_bytes += static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        if (total_bytes > k_max_total_bytes)
            invalid("the images are larger than " + std::to_string(k_max_total_bytes >> 20) + " MiB together");
        const std::string_view data = bytes.substr(offset, size);
        if (data.starts_with(k_png_signature)) {
            check_png_size(data, width, height, i + 1);
            images.push_back({ width, height, {}, data });
        } else {
            images.push_back(read_dib(data, width, height, i + 1));
        }
    }
    return images;
}

std::uint32_t TIconImage::Argb(int x, int y) const noexcept
{
    const std::size_t at = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    const auto byte = [this, at](std::size_t i) { return std::uint32_t { static_cast<std::uint8_t>(bgra_rows[at + i]) }; };
    return byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
}

TIconGroup TIconGroup::Viewing(std::string_view lasting_bytes)
{
    TIconGroup group;
    group.m_images = read_icon_group(lasting_bytes);
    return group;
}

TIconGroup TIconGroup::Copying(std::string_view bytes)
{
    TIconGroup group;
    group.m_copy = std::make_unique<const std::string>(bytes);
    group.m_images = read_icon_group(*group.m_copy);
    return group;
}
