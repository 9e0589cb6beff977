#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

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
// both alike. The benchmark's time (a manual time: register it with
// UseManualTime) is `ours`; the counters give `baseline`'s time an iteration in
// nanoseconds and the ratio of the two, taken over the same iterations.
template<typename Ours, typename Baseline>
void time_against(benchmark::State& state, Ours&& ours, Baseline&& baseline)
{
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto& work) {
        const Clock::time_point start = Clock::now();
        work();
        return Clock::now() - start;
    };
    Clock::duration ours_total {};
    Clock::duration baseline_total {};
    bool ours_first = true;
    for (auto _ : state) {
        Clock::duration ours_time {};
        if (ours_first) {
            ours_time = timed(ours);
            baseline_total += timed(baseline);
        } else {
            baseline_total += timed(baseline);
            ours_time = timed(ours);
        }
        ours_first = !ours_first;
        ours_total += ours_time;
        state.SetIterationTime(std::chrono::duration<double>(ours_time).count());
    }
    const auto nanoseconds = [](Clock::duration d) { return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()); };
    state.counters["baseline_ns"] = benchmark::Counter(nanoseconds(baseline_total), benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = baseline_total.count() > 0 ? nanoseconds(ours_total) / nanoseconds(baseline_total) : 0.0;
}
