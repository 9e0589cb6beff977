// The bytes drive adds, finds and removes on a resource list, checked against a
// plain model: entries in the order added, searched one by one, names compared
// with the ASCII letters folded, the first added of equal names found.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/resources/resource_list.h"

namespace {

// Names that collide when case is folded, and bytes next to the letters or
// outside ASCII that must not.
constexpr std::string_view k_names[] = {
    "Leopard",
    "leopard",
    "LEOPARD",
    "Leopar",
    "Leopards",
    "TFORM1",
    "tForm1",
    "MAINICON",
    "",
    "a",
    "A",
    "@",
    "[",
    "`",
    "{",
    "\xe9t\xe9",
    "\xc9T\xc9",
    std::string_view("a\0b", 3),
};

// An add takes from zero to this many value pieces, as its count is a byte modulo k_max_pieces +
// 1.
constexpr std::size_t k_max_pieces = 5;

// Only 'a' to 'z' change, so '`' and '{' never match '@' or '[', and bytes above 0x7f stay as they
// are.
char folded(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Names match only at equal length and equal bytes once folded, so "a\0b" matches "A\0B" but not
// "a".
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return folded(x) == folded(y); });
}

// The model keeps value_type folded, so the list must report types upper-cased.
struct ModelEntry {
    std::string name;
    std::string value_type;
    std::string value;
    // The list's entry, once a find has shown it.
    const TLResource* seen = nullptr;
};

// Reads the fuzz bytes front to back; once they run out, byte gives 0 and bytes an empty view, so
// an operation that is cut short still completes with zeros.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), size) {}

    bool empty() const noexcept { return m_bytes.empty(); }

    std::uint8_t byte()
    {
        if (m_bytes.empty())
            return 0;
        const auto value = static_cast<std::uint8_t>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return value;
    }

    std::string_view bytes(std::size_t count)
    {
        const std::string_view taken = m_bytes.substr(0, count);
        m_bytes.remove_prefix(taken.size());
        return taken;
    }

    // A name from the table with some letters' case flipped, or raw bytes.
    std::string name()
    {
        const std::uint8_t choice = byte();
        // With the top bit set, the name is up to 15 raw bytes, its length the low four bits: 0x83
        // takes the next three.
        if (choice & 0x80)
            return std::string(bytes(choice & 0x0f));
        // Otherwise the choice (0 to 127) picks from the table, and the next byte flips the case
        // of letters among the first eight characters, bit i for character i: choice 19 gives
        // "leopard", and flips 0x05 make it "LeOpard".
        std::string name(k_names[choice % std::size(k_names)]);
        const std::uint8_t flips = byte();
        for (std::size_t i = 0; i < name.size() && i < 8; ++i) {
            char& c = name[i];
            if ((flips >> i & 1) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                c = static_cast<char>(c ^ 0x20);
        }
        return name;
    }

private:
    std::string_view m_bytes;
};

class Session {
public:
    void add(Input& input)
    {
        const std::string name = input.name();
        // The type is up to seven bytes and the value up to five pieces of up to seven bytes each,
        // joined in order: a count byte of 11 gives 11 % 6 = 5 pieces.
        const std::string_view value_type = input.bytes(input.byte() % 8);
        std::string_view pieces[k_max_pieces];
        const std::size_t count = input.byte() % (k_max_pieces + 1);
        std::string value;
        for (std::size_t i = 0; i < count; ++i) {
            pieces[i] = input.bytes(input.byte() % 8);
            value.append(pieces[i]);
        }
        m_list.Add(name, value_type, std::span<const std::string_view>(pieces, count));
        // An add with no pieces reaches the list but not the model, so check_count then requires
        // the list to have ignored it.
        if (count == 0)
            return;
        std::string upper(value_type);
        std::ranges::transform(upper, upper.begin(), folded);
        m_model.push_back({ name, upper, value, nullptr });
    }

    void find(Input& input)
    {
        const std::string name = input.name();
        const TLResource* found = m_list.Find(name);
        // The expected entry is the model's first folded-equal name, the earliest added among
        // equals still present.
        const auto expected = std::ranges::find_if(m_model, [&](const ModelEntry& e) { return same_name(e.name, name); });
        if (expected == m_model.end()) {
            fuzz_check(found == nullptr, "found a name that was never added or was removed");
            return;
        }
        fuzz_check(found != nullptr, "did not find a name that was added");
        // Compared exactly, so the list must keep the case the name was added with, not the case
        // it was looked up by.
        fuzz_check(found->Name() == expected->name, "found an entry of another name");
        fuzz_check(found->ValueType() == expected->value_type, "found an entry of another type");
        fuzz_check(found->Value() == expected->value, "found an entry of another value");
        // Once a model entry is tied to a list entry, every later find of its name must return
        // that same pointer.
        if (expected->seen) {
            fuzz_check(found == expected->seen, "found another entry than the earliest added");
            return;
        }
        // A first sighting must not reuse a pointer already tied to another model entry; only then
        // is the tie recorded.
        fuzz_check(std::ranges::none_of(m_model, [&](const ModelEntry& e) { return e.seen == found; }),
            "found an entry that another name or a later one owns");
        expected->seen = found;
    }

    // Removes an entry a find has shown, or one the list never held.
    void remove(Input& input)
    {
        std::vector<std::size_t> seen;
        for (std::size_t i = 0; i < m_model.size(); ++i)
            if (m_model[i].seen)
                seen.push_back(i);
        const std::uint8_t choice = input.byte();
        // With nothing tied, or a choice of 0xff, an entry the list never held is removed, and
        // check_count then requires the list to be unchanged.
        if (seen.empty() || choice == 0xff) {
            const TLResource stranger(input.name(), "RCDATA", "x");
            m_list.Remove(stranger);
            return;
        }
        const std::size_t index = seen[choice % seen.size()];
        m_list.Remove(*m_model[index].seen);
        m_model.erase(m_model.begin() + static_cast<std::ptrdiff_t>(index));
    }

    void check_count() const { fuzz_check(m_list.Count() == m_model.size(), "the list holds another number of entries"); }

private:
    TLResourceList m_list;
    std::vector<ModelEntry> m_model;
};

}

// Each input starts from an empty list and model; each pass takes at least its operation byte, so
// the loop ends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    Session session;
    while (!input.empty()) {
        switch (input.byte() % 3) {
        case 0:
            session.add(input);
            break;
        case 1:
            session.find(input);
            break;
        default:
            session.remove(input);
            break;
        }
        session.check_count();
    }
    return 0;
}
