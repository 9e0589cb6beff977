#include "warm_up.h"

#include <cstddef>
#include <system_error>
#include <thread>

#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <sys/mman.h>

#include "fltk_options.h"

namespace fltk {

namespace {

// The first match makes fontconfig read its configuration and font caches,
// nearly half of the instructions of a whole start; the match after it, the
// one Xft makes for the first label, is then cheap. FLTK's options are read
// here too, before a focused button or anything else asks FLTK for one.
void warm_up()
{
    if (FcInit() == FcTrue) {
        if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-12"))) {
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result))
                FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
    }
    load_options();
}

// glibc gives a new thread a heap of its own, a reservation of 64 MiB of
// address space (128 MiB to align it). Under an address-space limit such as
// `ulimit -v` the reservation fails, and glibc tries again on each of the
// thread's allocations and serves each from a mapping of its own: tens of
// thousands of system calls, seconds of start-up. Where the reservation cannot
// be had, the threads share the main heap, as they would have to anyway.
void share_the_heap_unless_a_thread_can_have_its_own()
{
#ifdef M_ARENA_MAX
    constexpr std::size_t k_thread_heap = std::size_t { 2 } * 4 * 1024 * 1024 * sizeof(long);
    void* reserved = mmap(nullptr, 2 * k_thread_heap, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
        mallopt(M_ARENA_MAX, 1);
    else
        munmap(reserved, 2 * k_thread_heap);
#endif
}

class WarmUp {
public:
    WarmUp() = default;
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;
    ~WarmUp() { finish(); }

    void start()
    {
        if (m_started)
            return;
        m_started = true;
        share_the_heap_unless_a_thread_can_have_its_own();
        try {
            m_thread = std::thread(warm_up);
        } catch (const std::system_error&) {
            warm_up(); // no thread to be had: the same work, in line
        }
    }

    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    bool m_started = false;
    std::thread m_thread;
};

WarmUp& warm_up_work()
{
    static WarmUp work;
    return work;
}

}

void start_warm_up()
{
    warm_up_work().start();
}

void finish_warm_up()
{
    warm_up_work().finish();
}

void release_warm_up_memory()
{
    finish_warm_up();
    malloc_trim(0);
}

}
