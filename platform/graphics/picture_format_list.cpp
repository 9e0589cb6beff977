/*
 * Builds the process-wide list of picture formats from the compiled-in table on first use, and
 * finds a format by file extension. The search starts at the newest format, so a later Add wins
 * over an earlier format that lists the same extension. Extensions are matched whole, one
 * ';'-separated item at a time.
 */
#include "picture_format_list.h"

#include <algorithm>

#include "jpeg_image.h"
#include "platform/ascii.h"

namespace {

struct LayerFormat {
    std::string_view extensions;
    std::string_view description;
    TGraphicFactory create;
};

constexpr LayerFormat k_layer_formats[] = {
    { "jpeg;jpg;jpe;jfif", "JPEG Image File", &make_graphic<TJpegImage> },
};

// Walks the list one item at a time: with "jpeg;jpg" and "jpg", the first item "jpeg" fails, the
// text up to and including ';' is dropped, and "jpg" matches. When no ';' is left, substr takes
// the rest as the last item.
bool lists_extension(std::string_view extensions, std::string_view extension)
{
    for (;;) {
        const std::size_t end = extensions.find(';');
        if (extensions.substr(0, end) == extension)
            return true;
        if (end == std::string_view::npos)
            return false;
        extensions.remove_prefix(end + 1);
    }
}

}

void TPictureFormatList::Add(std::string extensions, std::string description, TGraphicFactory create)
{
    m_formats.push_back({ std::move(extensions), std::move(description), create });
}

const TPictureFormat* TPictureFormatList::FindExt(std::string_view extension) const
{
    if (extension.starts_with('.'))
        extension.remove_prefix(1);
    // The program runs in the C locale, where lower-casing is ASCII lower-casing.
    const std::string wanted = ascii_lower_case(extension);
    const auto newest_first = std::find_if(m_formats.rbegin(), m_formats.rend(),
        [&wanted](const TPictureFormat& format) { return lists_extension(format.extensions, wanted); });
    return newest_first == m_formats.rend() ? nullptr : &*newest_first;
}

template<>
TPictureFormatList& TProcessObject<TPictureFormatList>::operator*() const
{
    static TPictureFormatList list = [] {
        TPictureFormatList formats;
        for (const LayerFormat& format : k_layer_formats)
            formats.Add(std::string(format.extensions), std::string(format.description), format.create);
        return formats;
    }();
    return list;
}
