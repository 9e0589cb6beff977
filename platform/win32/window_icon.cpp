#include "window_icon.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "display.h"
#include "platform/graphics/icon_group.h"
#include "platform/os/windows/wide_string.h"

namespace win32 {

namespace {

// The smallest image at least `size` wide, else the largest there is.
const TIconImage* nearest_image(std::span<const TIconImage> images, int size)
{
    const TIconImage* best = nullptr;
    for (const TIconImage& image : images) {
        if (!best || (best->width < size ? image.width > best->width : image.width >= size && image.width < best->width))
            best = &image;
    }
    return best;
}

// A DIB image's rows are the bottom-up BGRA rows a 32-bit icon bitmap holds:
// they are copied into one as they are, and its alpha decides what shows.
UniqueIcon icon_from_dib(const TIconImage& image)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const UniqueBitmap colour(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const UniqueBitmap mask(CreateBitmap(image.width, image.height, 1, 1, nullptr));
    if (!colour || !mask || !bits)
        return {};
    std::memcpy(bits, image.bgra_rows.data(), image.bgra_rows.size());
    ICONINFO icon { TRUE, 0, 0, mask.get(), colour.get() };
    return UniqueIcon(CreateIconIndirect(&icon));
}

UniqueIcon icon_from_png(const TIconImage& image, int size)
{
    // The version the system's PNG-reading icon loader answers to.
    constexpr DWORD k_icon_format = 0x00030000;
    auto* bytes = reinterpret_cast<PBYTE>(const_cast<char*>(image.png.data())); // NOLINT: the call only reads them
    return UniqueIcon(CreateIconFromResourceEx(bytes, static_cast<DWORD>(image.png.size()), TRUE, k_icon_format, size, size, LR_DEFAULTCOLOR));
}

// The system's loader converts only the image it picks for the size. The
// layer's copy of the whole group, assembled into the icon file's layout and
// read at start, cost each start about 20 ms and 1 MiB resident under Wine.
HICON load_executable_icon(std::string_view name, int size, UINT flags)
{
    return static_cast<HICON>(LoadImageW(instance(), widen(name).c_str(), IMAGE_ICON, size, size, LR_DEFAULTCOLOR | flags));
}

UniqueIcon make_icon(std::span<const TIconImage> images, int size)
{
    const TIconImage* image = nearest_image(images, size);
    if (!image)
        return {};
    return image->png.empty() ? icon_from_dib(*image) : icon_from_png(*image, size);
}

}

// The executable's own icon group is loaded by the system from the resource
// section by name; any other is made from its images. The system gives the
// sizes at its own density; a window on a monitor of another has them in
// proportion.
WindowIcons make_window_icons(const TIconGroup& icon, int dpi, int system_dpi)
{
    const auto size = [dpi, system_dpi](int metric) { return MulDiv(GetSystemMetrics(metric), dpi, system_dpi); };
    const int large = size(SM_CXICON);
    const int small_size = size(SM_CXSMICON);
    if (const std::string_view name = icon.ExecutableName(); !name.empty())
        return { UniqueIcon(load_executable_icon(name, large, 0)), UniqueIcon(load_executable_icon(name, small_size, 0)) };
    const std::span<const TIconImage> images = icon.Images();
    return { make_icon(images, large), make_icon(images, small_size) };
}

// Loaded shared, an icon is the system's: the same handle for the same image
// and size every time, never destroyed by the program.
ClassIcons make_class_icons(const TIconGroup& icon)
{
    const std::string_view name = icon.ExecutableName();
    if (name.empty())
        return {};
    return { load_executable_icon(name, GetSystemMetrics(SM_CXICON), LR_SHARED),
        load_executable_icon(name, GetSystemMetrics(SM_CXSMICON), LR_SHARED) };
}

}
