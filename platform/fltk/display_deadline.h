#pragma once

#include <chrono>
#include <csignal>
#include <ctime>
#include <string>

namespace fltk {

// Xlib waits without limit for a display to accept the connection and answer
// it, so a server that accepts and never answers would hold the start for
// ever. While this object lives, a timer runs; when it expires, `message` goes
// to standard error and the process ends with exit code 1. The timer's signal
// may reach any thread, and its handler only writes and exits, which is safe
// wherever it interrupts.
class DisplayDeadline {
public:
    DisplayDeadline(std::string message, std::chrono::milliseconds limit);
    ~DisplayDeadline();
    DisplayDeadline(const DisplayDeadline&) = delete;
    DisplayDeadline& operator=(const DisplayDeadline&) = delete;

private:
    static void expired(int signal, siginfo_t* info, void* context);

    std::string m_message; // with its line break, written as it is
    struct sigaction m_previous {};
    timer_t m_timer {};
    bool m_armed = false;
};

}
