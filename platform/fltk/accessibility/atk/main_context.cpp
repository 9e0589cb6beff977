#include "main_context.h"

#include <algorithm>

namespace fltk::accessibility {

namespace {

// Sources that stay ready must not hold the window's events up for long.
constexpr int k_dispatch_rounds = 16;

unsigned loop_conditions(gushort events)
{
    unsigned when = 0;
    if ((events & (G_IO_IN | G_IO_PRI)) != 0)
        when |= EventLoop::k_readable;
    if ((events & G_IO_OUT) != 0)
        when |= EventLoop::k_writable;
    if ((events & (G_IO_ERR | G_IO_HUP)) != 0)
        when |= EventLoop::k_exceptional;
    return when;
}

}

MainContext::MainContext(EventLoop& loop)
    : m_loop(loop)
    , m_context(g_main_context_default())
{
}

MainContext::~MainContext()
{
    m_loop.cancel(timed_out, this);
    for (const auto& [fd, when] : m_watched)
        m_loop.unwatch(fd);
}

void MainContext::dispatch()
{
    if (!g_main_context_acquire(m_context))
        return;
    for (int round = 0; round < k_dispatch_rounds && g_main_context_iteration(m_context, FALSE); ++round) {
    }
    g_main_context_release(m_context);
}

// One cycle of prepare, query and check with nothing polled: it learns what
// to wait for and dispatches nothing; the next dispatch polls for real.
void MainContext::watch()
{
    if (!g_main_context_acquire(m_context))
        return;
    gint priority = 0;
    bool ready = g_main_context_prepare(m_context, &priority) != FALSE;
    gint timeout_ms = -1;
    m_polled.resize(std::max<std::size_t>(m_polled.size(), 8));
    int count = 0;
    while ((count = g_main_context_query(m_context, priority, &timeout_ms, m_polled.data(), static_cast<gint>(m_polled.size())))
        > static_cast<int>(m_polled.size()))
        m_polled.resize(static_cast<std::size_t>(count));
    m_polled.resize(static_cast<std::size_t>(count));
    for (GPollFD& polled : m_polled)
        polled.revents = 0;
    ready = g_main_context_check(m_context, priority, m_polled.data(), count) != FALSE || ready;
    g_main_context_release(m_context);

    std::vector<std::pair<int, unsigned>> wanted;
    for (const GPollFD& polled : m_polled) {
        const auto same = std::ranges::find(wanted, polled.fd, &std::pair<int, unsigned>::first);
        if (same == wanted.end())
            wanted.emplace_back(polled.fd, loop_conditions(polled.events));
        else
            same->second |= loop_conditions(polled.events);
    }
    if (wanted != m_watched) {
        for (const auto& [fd, when] : m_watched)
            m_loop.unwatch(fd);
        for (const auto& [fd, when] : wanted)
            m_loop.watch(fd, when, woken, this);
        m_watched = std::move(wanted);
    }

    m_loop.cancel(timed_out, this);
    if (ready)
        timeout_ms = 0;
    if (timeout_ms >= 0)
        m_loop.after(timeout_ms / 1000.0, timed_out, this);
}

// Waking the loop's wait is all: the dispatch before the next one does the work.
void MainContext::woken(int, void*) {}

void MainContext::timed_out(void*) {}

}
