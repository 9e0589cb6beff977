#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphic.h"
#include "platform/process_object.h"

using TGraphicFactory = std::unique_ptr<TGraphic> (*)();

template<typename T>
std::unique_ptr<TGraphic> make_graphic()
{
    return std::make_unique<T>();
}

// A graphic class with the file extensions it reads.
struct TPictureFormat {
    std::string extensions; // lower case, ';'-separated, no leading dots: "jpeg;jpg"
    std::string description;
    TGraphicFactory create = nullptr;
};

// The picture formats, searched from the most recently added to the first.
class TPictureFormatList {
public:
    void Add(std::string extensions, std::string description, TGraphicFactory create);

    // The newest format that lists the extension as a whole item, or nullptr. One
    // leading '.' is dropped and the extension lower-cased first.
    const TPictureFormat* FindExt(std::string_view extension) const;

private:
    std::vector<TPictureFormat> m_formats;
};

// The process-wide list, `PictureFormatList->FindExt(extension)`, made on first
// use with the formats the layer reads.
template<>
TPictureFormatList& TProcessObject<TPictureFormatList>::operator*() const;
inline constexpr TProcessObject<TPictureFormatList> PictureFormatList {};
