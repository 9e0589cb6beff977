#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One image of an application icon, read where the icon file holds it: the
// pixel rows of a 32-bit DIB, or a PNG for the window system to decode (large
// icons are stored as PNG). Both view the file's bytes.
struct TIconImage {
    int width = 0;
    int height = 0;
    // Bottom row first, four bytes a pixel: blue, green, red, alpha.
    std::string_view bgra_rows;
    std::string_view png;

    // The pixel at x, y from the top-left as 0xAARRGGBB with straight alpha;
    // only for a DIB image.
    std::uint32_t Argb(int x, int y) const noexcept;
};

// The images of an icon file (the Windows .ico layout: 32-bit images with an AND
// mask, or PNG), viewing `bytes`. Raises Exception naming what is wrong when the
// bytes are not one.
std::vector<TIconImage> read_icon_group(std::string_view bytes);
// The images would outlive a temporary's bytes.
std::vector<TIconImage> read_icon_group(std::string&& bytes) = delete;

// An icon file read, with the bytes its images view: kept by the group, or the
// executable's own, which live as long as the program.
class TIconGroup {
public:
    TIconGroup() = default;
    static TIconGroup Viewing(std::string_view lasting_bytes);
    static TIconGroup Viewing(std::string&& bytes) = delete;
    static TIconGroup Copying(std::string_view bytes);
    // The executable's own icon group of that name, read only when its images
    // are first asked for: a window system that loads icons from the
    // executable itself (Windows, from its resource section) takes it by name,
    // and the group is then never read here. No images when there is none.
    static TIconGroup OfExecutable(std::string_view name);

    // Raises Exception when the executable's group, read now, is not an icon file.
    std::span<const TIconImage> Images() const;
    // The executable resource's name when the group is the executable's own,
    // else empty.
    std::string_view ExecutableName() const noexcept { return m_executable_name; }

private:
    std::unique_ptr<const std::string> m_copy; // on the heap, so a move leaves the views valid
    std::string m_executable_name;
    mutable bool m_read = true; // false until an executable's group is read
    mutable std::vector<TIconImage> m_images;
};
