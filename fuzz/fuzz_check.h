#pragma once

#include <cstdio>
#include <cstdlib>

// A fuzz target's verdict: anything it did not expect stops the process, so
// libFuzzer (or the replay driver) reports the input that caused it.
[[noreturn]] inline void fuzz_fail(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

inline void fuzz_check(bool holds, const char* what)
{
    if (!holds)
        fuzz_fail(what);
}
