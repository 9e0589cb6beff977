/*
 * Holds an Image as a row-major vector of Rgb pixels, with helpers the tests use to compare
 * screenshots. `from_rgb`, `crop` and `rgb_bytes` move pixels between images and packed bytes.
 * `bounding_box` and `count_pixels` find or count pixels that match a predicate.
 * `describe_difference` summarises a mismatch for a failure message, and `encode_png` writes an
 * uncompressed PNG using its own CRC-32 and Adler-32.
 */
#include "image.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace e2e {

// The pixel count is multiplied in size_t so a large width times height cannot overflow int.
Image::Image(int width, int height, Rgb fill)
    : m_width(width)
    , m_height(height)
    , m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
{
}

Image Image::from_rgb(int width, int height, std::span<const std::uint8_t> rgb)
{
    Image image(width, height);
    // Exactly three bytes per pixel, r, g, b, in row order: a 2 x 1 image needs 6 bytes.
    if (rgb.size() != image.m_pixels.size() * 3)
        throw std::invalid_argument("Image::from_rgb: " + std::to_string(rgb.size()) + " bytes for "
            + std::to_string(width) + " x " + std::to_string(height) + " RGB pixels");
    for (std::size_t i = 0; i < image.m_pixels.size(); ++i)
        image.m_pixels[i] = { rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2] };
    return image;
}

Image Image::crop(Rect area) const
{
    // An area reaching past any edge throws instead of being clipped.
    if (area.x < 0 || area.y < 0 || area.right() > m_width || area.bottom() > m_height)
        throw std::out_of_range("Image::crop: the area lies outside the image");
    Image part(area.width, area.height);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            part.at(x, y) = at(area.x + x, area.y + y);
    return part;
}

std::vector<std::uint8_t> Image::rgb_bytes() const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(m_pixels.size() * 3);
    for (const Rgb& pixel : m_pixels) {
        bytes.push_back(pixel.r);
        bytes.push_back(pixel.g);
        bytes.push_back(pixel.b);
    }
    return bytes;
}

std::ostream& operator<<(std::ostream& out, Point point)
{
    return out << "(" << point.x << ", " << point.y << ")";
}

std::ostream& operator<<(std::ostream& out, const Rect& rect)
{
    return out << Point { rect.x, rect.y } << " " << rect.width << " x " << rect.height;
}

std::ostream& operator<<(std::ostream& out, Rgb colour)
{
    return out << "rgb(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}

std::ostream& operator<<(std::ostream& out, const Image& image)
{
    return out << image.width() << " x " << image.height() << " image";
}

Rect bounding_box(const Image& image, const std::function<bool(Rgb)>& selects)
{
    // Starts with an empty box, left and top beyond the image and right and bottom at -1, so the
    // first match sets all four; matches only at (2, 3) and (5, 4) give { 2, 3, 4, 2 }.
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!selects(image.at(x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // No pixel matched: an empty default Rect.
    if (right < 0)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}

Rect bounding_box_of_other(const Image& image, Rgb colour)
{
    // Finds whatever was drawn over a plain background of `colour`.
    return bounding_box(image, [colour](Rgb pixel) { return pixel != colour; });
}

int count_pixels(const Image& image, const std::function<bool(Rgb)>& selects)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += selects(image.at(x, y)) ? 1 : 0;
    return count;
}

std::string describe_difference(const Image& actual, const Image& expected)
{
    std::ostringstream out;
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        out << "size " << actual.width() << " x " << actual.height() << ", expected " << expected.width() << " x "
            << expected.height();
        return out.str();
    }
    long differing = 0;
    int largest = 0;
    Point first { -1, -1 };
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const Rgb a = actual.at(x, y);
            const Rgb e = expected.at(x, y);
            if (a == e)
                continue;
            // Pixels are scanned in row order, so `first` is the topmost, then leftmost,
            // difference.
            if (differing++ == 0)
                first = { x, y };
            // Channels are promoted to int before subtracting, so 10 against 250 gives 240 and no
            // unsigned wrap.
            largest = std::max({ largest, std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b) });
        }
    }
    // An empty string means the images are identical, so callers can test empty().
    if (differing == 0)
        return {};
    const Rgb a = actual.at(first.x, first.y);
    const Rgb e = expected.at(first.x, first.y);
    out << differing << " of " << actual.width() * actual.height() << " pixels differ, by up to " << largest
        << " per channel; the first at (" << first.x << ", " << first.y << ") is (" << int(a.r) << ", " << int(a.g)
        << ", " << int(a.b) << "), expected (" << int(e.r) << ", " << int(e.g) << ", " << int(e.b) << ")";
    return out.str();
}

namespace {

std::uint32_t crc32(std::string_view bytes)
{
    // The table is built once, on first use; each byte then costs one lookup, with the running
    // value starting and ending inverted.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

std::uint32_t adler32(std::string_view bytes)
{
    // An empty input gives 1; both sums stay below 65521, and b fills the high 16 bits.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : bytes) {
        a = (a + static_cast<std::uint8_t>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Most significant byte first, as PNG stores its lengths, CRCs and dimensions.
void put_u32_be(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void put_chunk(std::string& out, std::string_view type, std::string_view data)
{
    // The length counts only the data, while the CRC covers the type and the data.
    put_u32_be(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed.append(data);
    out.append(typed);
    put_u32_be(out, crc32(typed));
}

}

std::string encode_png(const Image& image)
{
    // Each row starts with filter type 0 (none).
    std::string raw;
    // Each row is 1 + 3 × width bytes: a 2 x 2 image gives 14.
    raw.reserve(static_cast<std::size_t>(image.height()) * (1 + 3 * static_cast<std::size_t>(image.width())));
    for (int y = 0; y < image.height(); ++y) {
        raw.push_back('\0');
        for (int x = 0; x < image.width(); ++x) {
            const Rgb pixel = image.at(x, y);
            raw.push_back(static_cast<char>(pixel.r));
            raw.push_back(static_cast<char>(pixel.g));
            raw.push_back(static_cast<char>(pixel.b));
        }
    }

    // A zlib stream of stored blocks: the header for deflate with a 32 KiB window
    // and no preset dictionary, blocks of at most 65535 bytes, then the Adler-32.
    std::string zlib { '\x78', '\x01' };
    std::size_t offset = 0;
    // A do-while, so an image with no rows still gets one empty, final block.
    do {
        // 70000 bytes of rows become blocks of 65535 and 4465, only the second marked last.
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        // The final-block bit, with the block type left as stored; then the length low byte first,
        // and its one's complement.
        zlib.push_back(last ? '\x01' : '\x00');
        zlib.push_back(static_cast<char>(length & 0xff));
        zlib.push_back(static_cast<char>(length >> 8));
        zlib.push_back(static_cast<char>(~length & 0xff));
        zlib.push_back(static_cast<char>((~length >> 8) & 0xff));
        zlib.append(raw, offset, length);
        offset += length;
    } while (offset < raw.size());
    // The checksum covers the uncompressed rows and ends the zlib stream.
    put_u32_be(zlib, adler32(raw));

    std::string header;
    put_u32_be(header, static_cast<std::uint32_t>(image.width()));
    put_u32_be(header, static_cast<std::uint32_t>(image.height()));
    // Width and height are followed by five one-byte fields, making the 13-byte header.
    header.append({ '\x08', '\x02', '\x00', '\x00', '\x00' });

    std::string png("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib);
    // The closing chunk has no data, only its length, type and CRC.
    put_chunk(png, "IEND", {});
    return png;
}

}
