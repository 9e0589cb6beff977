#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// What BENCHMARK_MAIN does, for programs that register their benchmarks in
// main, named at run time.
inline int run_benchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Times two ways of doing the same work against each other. On a shared
// machine the time of one run drifts by tens of percent from the next, so
// benchmarks run one after the other compare badly; here each iteration runs
// both, in turns first and second, and whatever else the machine does falls on
// both alike. An iteration that the system interrupts on one side only is an
// outlier of its own, so the ratio is the median of the iterations' ratios. The
// benchmark's time (a manual time: register it with UseManualTime) is `ours`;
// the counters give `baseline`'s time an iteration in nanoseconds and the ratio.
template<typename Ours, typename Baseline>
void time_against(benchmark::State& state, Ours&& ours, Baseline&& baseline)
{
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto& work) {
        const Clock::time_point start = Clock::now();
        work();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double baseline_total = 0;
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(state.max_iterations));
    bool ours_first = true;
    for (auto _ : state) {
        double ours_time = 0;
        double baseline_time = 0;
        if (ours_first) {
            ours_time = timed(ours);
            baseline_time = timed(baseline);
        } else {
            baseline_time = timed(baseline);
            ours_time = timed(ours);
        }
        ours_first = !ours_first;
        baseline_total += baseline_time;
        if (baseline_time > 0)
            ratios.push_back(ours_time / baseline_time);
        state.SetIterationTime(ours_time);
    }
    state.counters["baseline_ns"] = benchmark::Counter(baseline_total * 1e9, benchmark::Counter::kAvgIterations);
    if (!ratios.empty()) {
        const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
        std::nth_element(ratios.begin(), middle, ratios.end());
        state.counters["ratio"] = *middle;
    }
}
