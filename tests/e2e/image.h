#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace e2e {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
    bool operator==(const Rect&) const = default;
};

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    int luminance() const { return (299 * r + 587 * g + 114 * b) / 1000; }
    bool operator==(const Rgb&) const = default;
};

// RGB pixels read back from the X server, row by row.
class Image {
public:
    Image() = default;
    Image(int width, int height, Rgb fill = {});
    // From packed 8-bit RGB triplets, as libjpeg writes them.
    static Image from_rgb(int width, int height, std::span<const std::uint8_t> rgb);

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgb at(int x, int y) const { return m_pixels[index(x, y)]; }
    Rgb& at(int x, int y) { return m_pixels[index(x, y)]; }
    Image crop(Rect area) const;

    // Packed 8-bit RGB triplets, for writing the image out.
    std::vector<std::uint8_t> rgb_bytes() const;

    bool operator==(const Image&) const = default;

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x); }

    int m_width = 0;
    int m_height = 0;
    std::vector<Rgb> m_pixels;
};

std::ostream& operator<<(std::ostream& out, Point point);
std::ostream& operator<<(std::ostream& out, const Rect& rect);
std::ostream& operator<<(std::ostream& out, Rgb colour);
// Only the size: the pixels go through describe_difference.
std::ostream& operator<<(std::ostream& out, const Image& image);

// The smallest rectangle holding every pixel that satisfies `selects`; empty
// (all zero) when there is none.
Rect bounding_box(const Image& image, const std::function<bool(Rgb)>& selects);
Rect bounding_box_of_other(const Image& image, Rgb colour);
int count_pixels(const Image& image, const std::function<bool(Rgb)>& selects);

// Says how two images differ (size, how many pixels, the first one and the
// largest channel difference), or "" when they are equal; for test messages.
std::string describe_difference(const Image& actual, const Image& expected);

// Encodes the image as an uncompressed PNG (stored deflate blocks), enough for
// screenshots that people look at and tools read.
std::string encode_png(const Image& image);

}
