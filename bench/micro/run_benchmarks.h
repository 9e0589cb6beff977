#pragma once

#include <benchmark/benchmark.h>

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
