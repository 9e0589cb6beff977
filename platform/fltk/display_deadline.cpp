#include "display_deadline.h"

#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace fltk {

namespace {

constexpr std::chrono::milliseconds k_tick { 100 };
// The watch only waits and reads clocks; a small stack keeps it from taking
// much of an address space that `ulimit -v` leaves small.
constexpr std::size_t k_watch_stack_bytes = std::size_t { 256 } * 1024;

std::chrono::nanoseconds cpu_time(clockid_t clock)
{
    timespec now {};
    (void)clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The processor time every other thread of the process has used, dead ones
// included, known to within what the calling thread uses while it reads.
struct OthersTime {
    std::chrono::nanoseconds least;
    std::chrono::nanoseconds most;
};

OthersTime others_time()
{
    const auto own_before = cpu_time(CLOCK_THREAD_CPUTIME_ID);
    const auto process = cpu_time(CLOCK_PROCESS_CPUTIME_ID);
    const auto own_after = cpu_time(CLOCK_THREAD_CPUTIME_ID);
    return { process - own_after, process - own_before };
}

}

DisplayDeadline::DisplayDeadline(std::string message, std::chrono::milliseconds silence)
    : m_message(std::move(message) + "\n")
    , m_silence(silence)
{
    pthread_attr_t attributes {};
    if (pthread_attr_init(&attributes) != 0)
        return;
    (void)pthread_attr_setstacksize(&attributes, k_watch_stack_bytes);
    // Without a thread the start is unguarded, as it is in any X program.
    m_watching = pthread_create(&m_watch, &attributes, run_watch, this) == 0;
    (void)pthread_attr_destroy(&attributes);
}

DisplayDeadline::~DisplayDeadline()
{
    if (!m_watching)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_one();
    (void)pthread_join(m_watch, nullptr);
}

void DisplayDeadline::pause()
{
    const std::lock_guard lock(m_mutex);
    m_paused = true;
}

void DisplayDeadline::resume()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_paused)
            return;
        m_paused = false;
    }
    m_changed.notify_one();
}

void* DisplayDeadline::run_watch(void* deadline)
{
    static_cast<DisplayDeadline*>(deadline)->watch();
    return nullptr;
}

// Any run of another thread is progress: waking for an answer, handling it,
// the warm-up's work. Only a wait that nothing ends is silence.
void DisplayDeadline::watch()
{
    OthersTime last = others_time();
    std::chrono::milliseconds silent { 0 };
    std::unique_lock lock(m_mutex);
    while (!m_ended) {
        if (m_paused) {
            m_changed.wait(lock, [this] { return m_ended || !m_paused; });
            last = others_time();
            silent = {};
            continue;
        }
        if (m_changed.wait_for(lock, k_tick, [this] { return m_ended || m_paused; }))
            continue;
        const OthersTime now = others_time();
        if (now.least > last.most) {
            last = now;
            silent = {};
            continue;
        }
        silent += k_tick;
        if (silent < m_silence)
            continue;
        for (std::size_t written = 0; written < m_message.size();) {
            const ssize_t result = write(STDERR_FILENO, m_message.data() + written, m_message.size() - written);
            if (result <= 0)
                break;
            written += static_cast<std::size_t>(result);
        }
        _exit(EXIT_FAILURE);
    }
}

}
