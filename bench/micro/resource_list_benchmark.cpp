// How the resource list's search and its sort on first search grow with the
// number of entries. Lists are filled in random order, as registrations from
// many units would be, under names shaped like real resource names.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/resource_list.h"
#include "run_benchmarks.h"

namespace {

constexpr std::string_view k_stems[] = { "TFORM", "MAINICON", "Picture", "BTN_OPEN_", "Cursor", "SplashScreen",
    "HelpText", "TOOLBAR_" };
constexpr std::string_view k_value = "data";

std::string resource_name(std::size_t index)
{
    return std::string(k_stems[index % std::size(k_stems)]) + std::to_string(index / std::size(k_stems));
}

std::string flip_case(std::string_view name)
{
    std::string flipped(name);
    for (char& c : flipped)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            c = static_cast<char>(c ^ 0x20);
    return flipped;
}

void add_all(TLResourceList& list, std::span<const std::string> names)
{
    for (const std::string& name : names)
        list.Add(name, "RCDATA", { k_value });
}

// For one n: 2n distinct names in random order, of which the first n are in the
// list (added in that order, then sorted by a first search) and the others never.
struct Fixture {
    explicit Fixture(std::size_t n)
    {
        std::mt19937_64 random(n);
        names.reserve(2 * n);
        for (std::size_t i = 0; i < 2 * n; ++i)
            names.push_back(resource_name(i));
        std::shuffle(names.begin(), names.end(), random);
        add_all(list, registered());
        hits.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(n));
        std::shuffle(hits.begin(), hits.end(), random);
        for (const std::string& name : hits)
            folded.push_back(flip_case(name));
        list.Find(hits.front());
    }

    std::span<const std::string> registered() const { return { names.data(), names.size() / 2 }; }
    std::span<const std::string> absent() const { return { names.data() + names.size() / 2, names.size() / 2 }; }

    std::vector<std::string> names;
    TLResourceList list;
    std::vector<std::string> hits;   // the registered names, in another random order
    std::vector<std::string> folded; // the same with the case of each letter changed
};

// Made once for each n, the largest taking seconds, and shared by the benchmarks.
Fixture& fixture(benchmark::State& state)
{
    static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
    const auto n = static_cast<std::size_t>(state.range(0));
    std::unique_ptr<Fixture>& made = fixtures[n];
    if (!made)
        made = std::make_unique<Fixture>(n);
    return *made;
}

std::unique_ptr<TLResourceList> sorted_list(std::span<const std::string> names)
{
    auto list = std::make_unique<TLResourceList>();
    add_all(*list, names);
    list->Find(names.front());
    return list;
}

enum class Query {
    hit,
    miss,
    folded,
};

void look_up(benchmark::State& state, Query query)
{
    Fixture& f = fixture(state);
    const std::span<const std::string> queries = query == Query::hit ? std::span<const std::string>(f.hits)
        : query == Query::folded                                     ? std::span<const std::string>(f.folded)
                                                                     : f.absent();
    // The right entry for a sample of the queries, before anything is timed.
    for (std::size_t i = 0; i < std::min<std::size_t>(queries.size(), 64); ++i) {
        const TLResource* entry = f.list.Find(queries[i]);
        if (query == Query::miss ? entry != nullptr : entry == nullptr || entry->Name() != f.hits[i]) {
            state.SkipWithError("Find gave a wrong entry");
            return;
        }
    }
    std::size_t next = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        found += f.list.Find(queries[next]) != nullptr ? 1 : 0;
        if (++next == queries.size())
            next = 0;
    }
    if (found != (query == Query::miss ? 0 : state.iterations()))
        state.SkipWithError("Find missed a name in the list or found one that is not");
    state.SetComplexityN(state.range(0));
}

enum class Batch {
    one,
    tenth,
};

// Only the adds and the search are timed, by the benchmark itself: pausing the
// library's timer costs more than a microsecond on its own here, more than a
// small list's whole round. Between rounds the list goes back to its n sorted
// entries: one added entry is removed again, and for a tenth the list is made
// again, which is quicker.
void add_then_find(benchmark::State& state, Batch batch)
{
    Fixture& f = fixture(state);
    const std::size_t n = f.hits.size();
    const std::size_t k = batch == Batch::one ? 1 : std::max<std::size_t>(1, n / 10);
    const std::span<const std::string> added = f.absent().first(k);
    for (auto _ : state) {
        const std::unique_ptr<TLResourceList> made = k == 1 ? nullptr : sorted_list(f.registered());
        TLResourceList& list = made ? *made : f.list;
        const auto start = std::chrono::steady_clock::now();
        add_all(list, added);
        const TLResource* entry = list.Find(added.back());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!entry || entry->Name() != added.back() || list.Count() != n + k) {
            state.SkipWithError("an added entry was not found");
            break;
        }
        if (!made)
            list.Remove(*entry);
    }
    state.SetComplexityN(state.range(0));
}

// Throwing a list away is not timed; as pausing the timer costs more than a
// small list's whole round, lists are thrown away in batches.
std::size_t lists_per_pause(std::size_t entries)
{
    constexpr std::size_t k_entries_per_pause = 100'000;
    return std::clamp<std::size_t>(k_entries_per_pause / entries, 1, 1000);
}

// The adds and the search that sorts all of them, on a fresh list.
void full_sort(benchmark::State& state)
{
    Fixture& f = fixture(state);
    const std::span<const std::string> registered = f.registered();
    const std::size_t batch = lists_per_pause(registered.size());
    std::vector<std::unique_ptr<TLResourceList>> done;
    done.reserve(batch);
    std::size_t wrong = 0;
    for (auto _ : state) {
        if (done.size() == batch) {
            state.PauseTiming();
            done.clear();
            state.ResumeTiming();
        }
        auto list = std::make_unique<TLResourceList>();
        add_all(*list, registered);
        const TLResource* entry = list->Find(registered.back());
        wrong += entry && entry->Name() == registered.back() ? 0 : 1;
        done.push_back(std::move(list));
    }
    if (wrong > 0)
        state.SkipWithError("an added entry was not found");
    state.SetComplexityN(state.range(0));
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->RangeMultiplier(10)->Range(10, 1'000'000);
}

}

int main(int argc, char** argv)
{
    const std::pair<const char*, Query> queries[] = {
        { "BM_Find/hit", Query::hit },
        { "BM_Find/miss", Query::miss },
        { "BM_Find/folded", Query::folded },
    };
    for (const auto& [name, query] : queries)
        benchmark::RegisterBenchmark(name, look_up, query)->Apply(sizes)->Complexity(benchmark::oLogN)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("BM_AddThenFind/1", add_then_find, Batch::one)
        ->Apply(sizes)
        ->UseManualTime()
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_AddThenFind/tenth", add_then_find, Batch::tenth)
        ->Apply(sizes)
        ->UseManualTime()
        ->Complexity(benchmark::oNLogN)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FullSort", full_sort)
        ->Apply(sizes)
        ->Complexity(benchmark::oNLogN)
        ->Unit(benchmark::kMicrosecond);
    return run_benchmarks(argc, argv);
}
