#include "resource_list.h"

#include <algorithm>
#include <numeric>

#include "platform/ascii.h"

namespace {

bool name_less(const std::unique_ptr<TLResource>& a, const std::unique_ptr<TLResource>& b) noexcept
{
    return ascii_icompare(a->Name(), b->Name()) < 0;
}

// Up to this many entries added since the last search are inserted one by one
// rather than sorted and merged.
constexpr std::size_t k_inserted_one_by_one = 16;

}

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

TLResource::TLResource(std::string name, std::string_view value_type, std::string value)
    : m_name(std::move(name))
    , m_value_type(ascii_upper_case(value_type))
    , m_value(std::move(value))
{
}

void TLResourceList::Add(std::string_view name, std::string_view value_type, std::span<const std::string_view> pieces)
{
    if (pieces.empty())
        return;
    m_entries.push_back(std::make_unique<TLResource>(std::string(name), value_type, join_pieces(pieces)));
}

const TLResource* TLResourceList::Find(std::string_view name)
{
    sort_new_entries();
    const auto it = std::partition_point(m_entries.begin(), m_entries.end(),
        [name](const std::unique_ptr<TLResource>& entry) { return ascii_icompare(entry->Name(), name) < 0; });
    if (it == m_entries.end() || ascii_icompare((*it)->Name(), name) != 0)
        return nullptr;
    return it->get();
}

void TLResourceList::Remove(const TLResource& entry) noexcept
{
    const auto it = std::ranges::find_if(m_entries, [&](const std::unique_ptr<TLResource>& e) { return e.get() == &entry; });
    if (it == m_entries.end())
        return;
    if (static_cast<std::size_t>(it - m_entries.begin()) < m_sorted)
        --m_sorted;
    m_entries.erase(it);
}

void TLResourceList::sort_new_entries()
{
    if (m_sorted == m_entries.size())
        return;
    // A few new entries are each put in place: a binary search, then a move of
    // the pointers after it. A merge would compare every entry it passes, each
    // a visit to an entry of its own in memory. After equal names, so among
    // them the earliest added stays first.
    if (m_entries.size() - m_sorted <= k_inserted_one_by_one) {
        for (; m_sorted < m_entries.size(); ++m_sorted) {
            const auto end = m_entries.begin() + static_cast<std::ptrdiff_t>(m_sorted);
            const auto place = std::upper_bound(m_entries.begin(), end, *end, name_less);
            std::rotate(place, end, end + 1);
        }
        return;
    }
    // Stable on both steps, so among equal names the earliest added stays first.
    const auto middle = m_entries.begin() + static_cast<std::ptrdiff_t>(m_sorted);
    std::stable_sort(middle, m_entries.end(), name_less);
    std::inplace_merge(m_entries.begin(), middle, m_entries.end(), name_less);
    m_sorted = m_entries.size();
}

template<>
TLResourceList& TProcessObject<TLResourceList>::operator*() const
{
    static TLResourceList list;
    return list;
}
