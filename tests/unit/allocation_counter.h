#pragma once

#include <cstddef>

// Counts the allocations of at least a given size made through operator new
// while an instance lives.
class AllocationCounter {
public:
    explicit AllocationCounter(std::size_t at_least) noexcept;
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const noexcept;
};
