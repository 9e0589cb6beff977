#pragma once

#include <cstdlib>
#include <iostream>

// A fuzz target's verdict: anything it did not expect stops the process, so
// libFuzzer (or the replay driver) reports the input that caused it.
[[noreturn]] inline void fuzz_fail(const char* what)
{
    std::cerr << "fuzz target: " << what << std::endl;
    std::abort();
}

inline void fuzz_check(bool holds, const char* what)
{
    if (!holds)
        fuzz_fail(what);
}
