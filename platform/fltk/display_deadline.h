#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <pthread.h>

namespace fltk {

// Xlib waits without limit for a display to accept the connection and answer
// each request, so a server that accepts and never answers, or stops
// answering, would hold the start for ever. While this object lives, a watch
// thread looks for the process doing anything at all: when for `silence` no
// other thread has run (the main one waits for the server and the warm-up has
// nothing left to do), `message` goes to standard error and the process ends
// with exit code 1. A slow link, a slow machine or a run under valgrind only
// make the program run slowly, and every answer is progress, so none of them
// ends it. The watch counts the silence in its own ticks, so a process that
// is stopped (in a debugger, by job control) is not silent meanwhile. While
// paused, as the program waits for events, which may rightly never come,
// nothing is counted.
class DisplayDeadline {
public:
    DisplayDeadline(std::string message, std::chrono::milliseconds silence);
    ~DisplayDeadline();
    DisplayDeadline(const DisplayDeadline&) = delete;
    DisplayDeadline& operator=(const DisplayDeadline&) = delete;

    void pause();
    // The silence counts from zero again.
    void resume();

private:
    static void* run_watch(void* deadline);
    void watch();

    std::string m_message; // with its line break, written as it is
    std::chrono::milliseconds m_silence;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
    bool m_paused = false;
    pthread_t m_watch {};
    bool m_watching = false;
};

}
