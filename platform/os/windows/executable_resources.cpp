// A Windows executable carries its resources in its resource section, compiled
// from resources/resource.rc; they are found there by type and name and read
// in place, as they last as long as the program.
#include <cstdint>
#include <forward_list>
#include <mutex>
#include <optional>
#include <string>

#include <windows.h>

#include "platform/ascii.h"
#include "platform/os/windows/wide_string.h"
#include "platform/resources/executable_resources.h"

namespace {

// A resource found once, kept for the program's life, so that the pointer
// handed out stays valid. Each node is made in place and never moves.
struct FoundResource {
    std::string type;
    std::string name;
    std::string assembled; // an icon file put together from an icon group
    std::string_view bytes;
    TExecutableResource resource;
};

// The bytes of a resource of the executable, in place.
std::optional<std::string_view> resource_bytes(LPCWSTR name, LPCWSTR type)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return std::nullopt;
    return std::string_view(static_cast<const char*>(bytes), SizeofResource(module, found));
}

std::uint32_t le(std::string_view bytes, std::size_t offset, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

void put_le(std::string& out, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xff);
}

// An icon group (RT_GROUP_ICON) is not an icon file: its directory names each
// image by the number of an RT_ICON resource where the file gives an offset.
// The layer reads icon files, so the file is put together again; a group that
// is cut short or names a missing image yields nothing.
std::optional<std::string> assemble_icon_file(std::string_view group)
{
    constexpr std::size_t k_group_entry = 14;
    constexpr std::size_t k_file_entry = 16;
    if (group.size() < 6)
        return std::nullopt;
    const std::uint32_t count = le(group, 4, 2);
    if (group.size() < 6 + count * k_group_entry)
        return std::nullopt;
    std::string file = std::string(group.substr(0, 6));
    std::string images;
    std::size_t offset = 6 + count * k_file_entry;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view entry = group.substr(6 + i * k_group_entry, k_group_entry);
        const std::optional<std::string_view> image
            = resource_bytes(MAKEINTRESOURCEW(le(entry, 12, 2)), MAKEINTRESOURCEW(3)); // RT_ICON
        if (!image)
            return std::nullopt;
        file += entry.substr(0, 8);
        put_le(file, static_cast<std::uint32_t>(image->size()), 4);
        put_le(file, static_cast<std::uint32_t>(offset), 4);
        images += *image;
        offset += image->size();
    }
    return file + images;
}

}

const TExecutableResource* find_executable_resource(std::string_view type, std::string_view name)
{
    static std::mutex guard;
    static std::forward_list<FoundResource> found;
    const std::lock_guard lock(guard);
    for (const FoundResource& resource : found)
        if (ascii_iequals(resource.type, type) && ascii_iequals(resource.name, name))
            return &resource.resource;

    // Resource names are compared without regard to case by FindResourceW itself.
    const bool icon = ascii_iequals(type, "ICON");
    const std::wstring wide_name = win32::widen(name);
    const std::wstring wide_type = win32::widen(type);
    LPCWSTR resource_type = icon        ? MAKEINTRESOURCEW(14) // RT_GROUP_ICON
        : ascii_iequals(type, "RCDATA") ? MAKEINTRESOURCEW(10) // RT_RCDATA
                                        : wide_type.c_str();
    const std::optional<std::string_view> bytes = resource_bytes(wide_name.c_str(), resource_type);
    if (!bytes)
        return nullptr;
    std::optional<std::string> assembled;
    if (icon && !(assembled = assemble_icon_file(*bytes)))
        return nullptr;

    FoundResource& entry = found.emplace_front();
    entry.type = type;
    entry.name = name;
    if (assembled) {
        entry.assembled = std::move(*assembled);
        entry.bytes = entry.assembled;
    } else {
        entry.bytes = *bytes;
    }
    entry.resource = { entry.type, entry.name, { &entry.bytes, 1 } };
    return &entry.resource;
}
