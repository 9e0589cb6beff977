#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_object.h"

// One named, typed resource. The value may hold zero bytes; its length is the byte count.
class TLResource {
public:
    TLResource(std::string name, std::string_view value_type, std::string value);

    const std::string& Name() const noexcept { return m_name; }
    // Upper case for the ASCII letters; other bytes as given.
    const std::string& ValueType() const noexcept { return m_value_type; }
    const std::string& Value() const noexcept { return m_value; }

private:
    std::string m_name;
    std::string m_value_type;
    std::string m_value;
};

// The resources registered by name. Entries live as long as the list and never move,
// so a reference to one stays valid whatever is added later.
class TLResourceList {
public:
    // Appends an entry whose value is the pieces joined in order (one allocation);
    // with no pieces at all nothing is added.
    void Add(std::string_view name, std::string_view value_type, std::span<const std::string_view> pieces);
    void Add(std::string_view name, std::string_view value_type, std::initializer_list<std::string_view> pieces)
    {
        Add(name, value_type, std::span(pieces.begin(), pieces.size()));
    }

    // The entry of that name, compared without regard to ASCII case, or nullptr.
    // When several entries share a name, the one added first is found.
    const TLResource* Find(std::string_view name);

    // Takes out and destroys that entry, so tests and fuzz targets can undo what
    // they registered; an entry not in the list is left alone.
    void Remove(const TLResource& entry) noexcept;

    std::size_t Count() const noexcept { return m_entries.size(); }

private:
    void sort_new_entries();

    // m_entries[0, m_sorted) is ordered by name; entries after it were added
    // since the last search.
    std::vector<std::unique_ptr<TLResource>> m_entries;
    std::size_t m_sorted = 0;
};

// The process-wide list: `ResourceList->Find(name)`. The list is made on first use,
// so registrations running before main find it whatever the link order.
template<>
TLResourceList& TProcessObject<TLResourceList>::operator*() const;
inline constexpr TProcessObject<TLResourceList> ResourceList {};

// The pieces joined in order, in one allocation.
std::string join_pieces(std::span<const std::string_view> pieces);
