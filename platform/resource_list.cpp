/*
 * Keeps named resources and finds them by binary search, comparing names without regard to ASCII
 * case. Add only appends; Find first sorts the entries added since the last search and merges them
 * into the sorted front, whose length m_sorted tracks, so a burst of Adds is sorted once. Remove
 * keeps m_sorted counting that sorted front.
 */
#include "resource_list.h"

#include <algorithm>
#include <numeric>

#include "ascii.h"

namespace {

std::string upper_case(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](char c) { return ascii_upper(c); });
    return result;
}

bool name_less(const std::unique_ptr<TLResource>& a, const std::unique_ptr<TLResource>& b) noexcept
{
    return compare_resource_names(a->Name(), b->Name()) < 0;
}

}

// Reserves the total length first, so the appends never reallocate.
std::string join_pieces(std::span<const std::string_view> pieces)
{
    const std::size_t size = std::accumulate(pieces.begin(), pieces.end(), std::size_t { 0 },
        [](std::size_t sum, std::string_view piece) { return sum + piece.size(); });
    std::string joined;
    joined.reserve(size);
    for (std::string_view piece : pieces)
        joined.append(piece);
    return joined;
}

int compare_resource_names(std::string_view a, std::string_view b) noexcept
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(ascii_upper(a[i]));
        const auto y = static_cast<unsigned char>(ascii_upper(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one name is a prefix of the other, the shorter sorts first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The value type is stored upper-cased: "rcdata" becomes "RCDATA".
TLResource::TLResource(std::string name, std::string value_type, std::string value)
    : m_name(std::move(name))
    , m_value_type(upper_case(value_type))
    , m_value(std::move(value))
{
}

void TLResourceList::Add(std::string_view name, std::string_view value_type, std::span<const std::string_view> pieces)
{
    // A call with no pieces adds no entry.
    if (pieces.empty())
        return;
    m_entries.push_back(std::make_unique<TLResource>(std::string(name), std::string(value_type), join_pieces(pieces)));
}

const TLResource* TLResourceList::Find(std::string_view name)
{
    sort_new_entries();
    // partition_point finds the first name not less than the one sought; equal names keep the
    // order they were added in, so the earliest added is returned.
    const auto it = std::partition_point(m_entries.begin(), m_entries.end(),
        [name](const std::unique_ptr<TLResource>& entry) { return compare_resource_names(entry->Name(), name) < 0; });
    if (it == m_entries.end() || compare_resource_names((*it)->Name(), name) != 0)
        return nullptr;
    return it->get();
}

void TLResourceList::Remove(const TLResource& entry) noexcept
{
    const auto it = std::ranges::find_if(m_entries, [&](const std::unique_ptr<TLResource>& e) { return e.get() == &entry; });
    if (it == m_entries.end())
        return;
    // Removing an entry from the sorted front shortens it by one; removing a newer entry leaves it
    // as is.
    if (static_cast<std::size_t>(it - m_entries.begin()) < m_sorted)
        --m_sorted;
    m_entries.erase(it);
}

void TLResourceList::sort_new_entries()
{
    if (m_sorted == m_entries.size())
        return;
    // Stable on both steps, so among equal names the earliest added stays first.
    const auto middle = m_entries.begin() + static_cast<std::ptrdiff_t>(m_sorted);
    std::stable_sort(middle, m_entries.end(), name_less);
    std::inplace_merge(m_entries.begin(), middle, m_entries.end(), name_less);
    m_sorted = m_entries.size();
}

TLResourceList& TResourceListAccess::operator*() const
{
    static TLResourceList list;
    return list;
}
