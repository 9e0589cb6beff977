/*
 * Holds the picture formats the layer reads, filled once from a compiled-in table. A format is
 * found by file extension, searching newest first, so a format added later wins over an earlier
 * one that lists the same extension.
 */
#include "picture_format_list.h"

#include <algorithm>
#include <ranges>

#include "jpeg_image.h"

namespace {

struct LayerFormat {
    std::string_view extensions;
    std::string_view description;
    TGraphicFactory create;
};

constexpr LayerFormat k_layer_formats[] = {
    { "jpeg;jpg;jpe;jfif", "JPEG Image File", &make_graphic<TJpegImage> },
};

// The program runs in the C locale, where lower-casing is ASCII lower-casing.
std::string lower_case(std::string_view text)
{
    std::string result(text);
    // Only A–Z change; bytes outside ASCII pass through as they are, so non-ASCII letters must
    // already match in case.
    std::ranges::transform(result, result.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

bool lists_extension(std::string_view extensions, std::string_view extension)
{
    // split yields every ';'-separated item, empty ones included: "a;;b" holds an empty item,
    // which an empty extension would match.
    for (const auto item : std::views::split(extensions, ';')) {
        if (std::string_view(item.begin(), item.end()) == extension)
            return true;
    }
    return false;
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
    const std::string wanted = lower_case(extension);
    const auto newest_first = std::views::reverse(m_formats);
    const auto it = std::ranges::find_if(newest_first,
        [&wanted](const TPictureFormat& format) { return lists_extension(format.extensions, wanted); });
    // The result is compared with the reversed view's end; &*it addresses the stored format
    // itself.
    return it == newest_first.end() ? nullptr : &*it;
}

TPictureFormatList& TPictureFormatListAccess::operator*() const
{
    static TPictureFormatList list = [] {
        TPictureFormatList formats;
        for (const LayerFormat& format : k_layer_formats)
            formats.Add(std::string(format.extensions), std::string(format.description), format.create);
        return formats;
    }();
    return list;
}
