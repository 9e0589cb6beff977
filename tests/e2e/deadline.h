#pragma once

#include <chrono>

namespace e2e {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A point in time by which something must have happened. Every wait in the
// harness takes one, so no test can hang and none waits longer than it must.
class Deadline {
public:
    explicit Deadline(Clock::duration budget)
        : m_end(Clock::now() + budget)
    {
    }

    bool passed() const { return Clock::now() >= m_end; }

    // What is left, rounded up to whole milliseconds for poll(2); 0 once passed.
    int remaining_ms() const
    {
        const auto left = m_end - Clock::now();
        if (left <= Clock::duration::zero())
            return 0;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }

private:
    Clock::time_point m_end;
};

}
