#include "display_deadline.h"

#include <cstdlib>

#include <unistd.h>

namespace fltk {

DisplayDeadline::DisplayDeadline(std::string message, std::chrono::milliseconds limit)
    : m_message(std::move(message) + "\n")
{
    struct sigaction action {};
    action.sa_sigaction = expired;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGALRM, &action, &m_previous) != 0)
        return;
    sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    event.sigev_value.sival_ptr = this;
    if (timer_create(CLOCK_MONOTONIC, &event, &m_timer) != 0) {
        (void)sigaction(SIGALRM, &m_previous, nullptr);
        return;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(seconds.count());
    when.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(limit - seconds).count());
    if (timer_settime(m_timer, 0, &when, nullptr) != 0) {
        (void)timer_delete(m_timer);
        (void)sigaction(SIGALRM, &m_previous, nullptr);
        return;
    }
    m_armed = true;
}

DisplayDeadline::~DisplayDeadline()
{
    if (!m_armed)
        return;
    (void)timer_delete(m_timer);
    (void)sigaction(SIGALRM, &m_previous, nullptr);
}

void DisplayDeadline::expired(int signal, siginfo_t* info, void*)
{
    // An alarm from anyone else does what it would have done without the timer.
    if (info->si_code != SI_TIMER) {
        (void)std::signal(signal, SIG_DFL);
        (void)raise(signal);
        return;
    }
    const auto* deadline = static_cast<const DisplayDeadline*>(info->si_value.sival_ptr);
    const std::string& message = deadline->m_message;
    for (std::size_t written = 0; written < message.size();) {
        const ssize_t result = write(STDERR_FILENO, message.data() + written, message.size() - written);
        if (result <= 0)
            break;
        written += static_cast<std::size_t>(result);
    }
    _exit(EXIT_FAILURE);
}

}
