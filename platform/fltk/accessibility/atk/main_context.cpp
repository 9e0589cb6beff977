#include "main_context.h"

#include <algorithm>

#include <FL/Fl.H>

namespace fltk::accessibility {

namespace {

// Sources that stay ready must not hold the window's events up for long.
constexpr int k_dispatch_rounds = 16;

int fltk_conditions(gushort events)
{
    int when = 0;
    if ((events & (G_IO_IN | G_IO_PRI)) != 0)
        when |= FL_READ;
    if ((events & G_IO_OUT) != 0)
        when |= FL_WRITE;
    if ((events & (G_IO_ERR | G_IO_HUP)) != 0)
        when |= FL_EXCEPT;
    return when;
}

}

MainContext::MainContext()
    : m_context(g_main_context_default())
{
}

MainContext::~MainContext()
{
    Fl::remove_timeout(timed_out, this);
    for (const auto& [fd, when] : m_watched)
        Fl::remove_fd(fd);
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

    std::vector<std::pair<int, int>> wanted;
    for (const GPollFD& polled : m_polled) {
        const auto same = std::ranges::find(wanted, polled.fd, &std::pair<int, int>::first);
        if (same == wanted.end())
            wanted.emplace_back(polled.fd, fltk_conditions(polled.events));
        else
            same->second |= fltk_conditions(polled.events);
    }
    if (wanted != m_watched) {
        for (const auto& [fd, when] : m_watched)
            Fl::remove_fd(fd);
        for (const auto& [fd, when] : wanted)
            Fl::add_fd(fd, when, woken, this);
        m_watched = std::move(wanted);
    }

    Fl::remove_timeout(timed_out, this);
    if (ready)
        timeout_ms = 0;
    if (timeout_ms >= 0)
        Fl::add_timeout(timeout_ms / 1000.0, timed_out, this);
}

// Waking FLTK's wait is all: the dispatch before the next one does the work.
void MainContext::woken(int, void*) {}

void MainContext::timed_out(void*) {}

}
