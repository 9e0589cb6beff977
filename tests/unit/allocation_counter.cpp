#include "allocation_counter.h"

#include <cstdlib>
#include <new>

// The replacement operators live alone in this file, so that no caller sees them
// inlined against the library's.
namespace {
std::size_t g_watched_size = static_cast<std::size_t>(-1);
std::size_t g_count = 0;
}

AllocationCounter::AllocationCounter(std::size_t at_least) noexcept
{
    g_count = 0;
    g_watched_size = at_least;
}

AllocationCounter::~AllocationCounter() { g_watched_size = static_cast<std::size_t>(-1); }

std::size_t AllocationCounter::count() const noexcept { return g_count; }

namespace {

void* counted_malloc(std::size_t size) noexcept
{
    if (size >= g_watched_size)
        ++g_count;
    return std::malloc(size == 0 ? 1 : size);
}

void* counted_new(std::size_t size)
{
    if (void* memory = counted_malloc(size))
        return memory;
    throw std::bad_alloc();
}

}

// Every form that the library may pair with another, so that each allocation is
// freed by its own kind.
void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_malloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_malloc(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
