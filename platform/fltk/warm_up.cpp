#include "warm_up.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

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

// The stack a new thread is given: the stack limit's size unless it is
// unlimited (glibc's defaults, which pthread_getattr_default_np reports).
std::size_t default_thread_stack()
{
    pthread_attr_t attributes {};
    std::size_t size = 0;
    if (pthread_getattr_default_np(&attributes) != 0)
        return std::size_t { 8 } * 1024 * 1024;
    (void)pthread_attr_getstacksize(&attributes, &size);
    (void)pthread_attr_destroy(&attributes);
    return size;
}

// glibc gives a new thread a heap of its own, a reservation of 64 MiB of
// address space (128 MiB to align it), made at the thread's first allocation,
// after its stack is mapped. Under an address-space limit such as `ulimit -v`
// the reservation fails, and glibc tries again on each of the thread's
// allocations and serves each from a mapping of its own: tens of thousands of
// system calls, seconds of start-up. Where the stack and the reservation
// cannot both be had, the threads share the main heap, as they would have to
// anyway.
void share_the_heap_unless_a_thread_can_have_its_own()
{
#ifdef M_ARENA_MAX
    constexpr std::size_t k_thread_heap = std::size_t { 2 } * 4 * 1024 * 1024 * sizeof(long);
    // A mebibyte over both, for the stack's guard page, the thread's own data
    // and what the process maps meanwhile: short of it, the arena came late.
    constexpr std::size_t k_slack = std::size_t { 1024 } * 1024;
    const std::size_t room = 2 * k_thread_heap + default_thread_stack() + k_slack;
    void* reserved = mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
        mallopt(M_ARENA_MAX, 1);
    else
        munmap(reserved, room);
#endif
}

// Whether a processor is free to run the thread beside the main one: fewer
// tasks runnable now than processors this one may run on, the main thread
// among them, and the last minute's load at least one processor below them.
// On a machine with none free, the thread would share the main thread's
// processor, or its share of one: the main thread would reach its map that
// much later and then wait for the thread all the same, and the start would
// cost a fifth more processor time. Asked of /proc/loadavg ("0.52 0.58 0.59
// 3/1022 12345": the averages, then the tasks runnable now of all).
bool a_processor_is_free()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    if (processors < 2)
        return false;
    const int file = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return true;
    std::array<char, 128> text {};
    const ssize_t length = read(file, text.data(), text.size() - 1);
    (void)close(file);
    if (length <= 0)
        return true;
    const char* const end = text.data() + length;
    double last_minute = 0;
    const auto [after_average, average_error] = std::from_chars(text.data(), end, last_minute);
    if (average_error != std::errc())
        return true;
    const std::string_view rest(after_average, static_cast<std::size_t>(end - after_average));
    std::size_t at = 0;
    for (int spaces = 0; spaces < 3; ++spaces) {
        at = rest.find(' ', at);
        if (at == std::string_view::npos)
            return true;
        ++at;
    }
    int runnable = 0;
    const auto [after_runnable, runnable_error] = std::from_chars(rest.data() + at, end, runnable);
    if (runnable_error != std::errc() || after_runnable == end || *after_runnable != '/')
        return true;
    return runnable < processors && last_minute + 1 < processors;
}

class WarmUp {
public:
    WarmUp() = default;
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;
    ~WarmUp()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // On a thread when a processor is free for it; otherwise the work waits
    // for finish(), where it is first needed, after the window is mapped, as
    // any FLTK program does it.
    void start(WarmUpThread thread)
    {
        if (m_state != State::not_started)
            return;
        m_state = State::waiting;
        if (thread == WarmUpThread::when_a_processor_is_free && !a_processor_is_free())
            return;
        share_the_heap_unless_a_thread_can_have_its_own();
        try {
            m_thread = std::thread(warm_up);
            m_state = State::on_thread;
        } catch (const std::system_error&) {
            // No thread to be had: the same work, in line, when it is needed.
        }
    }

    void finish()
    {
        if (m_state == State::on_thread)
            m_thread.join();
        else if (m_state == State::waiting)
            warm_up();
        else
            return;
        m_state = State::done;
    }

private:
    enum class State {
        not_started,
        waiting, // for finish(), to be done in line
        on_thread,
        done,
    };

    State m_state = State::not_started;
    std::thread m_thread;
};

WarmUp& warm_up_work()
{
    static WarmUp work;
    return work;
}

}

void start_warm_up(WarmUpThread thread)
{
    warm_up_work().start(thread);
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
