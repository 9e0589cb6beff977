#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/window_system.h"

// A window system that shows nothing and records what the layer asks of it, so
// unit tests can hold what happens between the layer and its backend. Linked
// into the seam tests in place of the FLTK backend.
namespace recording {

struct Dialog {
    std::string title;
    std::string message;
    friend bool operator==(const Dialog&, const Dialog&) = default;
};

struct Log {
    // One line a request, naming the control by its Name: "Button1 update 56,176 75x25 'Загрузить'".
    std::vector<std::string> calls;
    std::vector<Dialog> dialogs;
    std::vector<Dialog> fatal_errors;
    // What the next error dialog answers.
    TErrorChoice choice = TErrorChoice::Continue;
    // What each wait for events delivers, one a wait, as a backend delivers
    // them: through window_events. A wait with none left raises, or with
    // quit_when_done ends the run, as a quit message does.
    std::deque<std::function<void()>> events;
    bool quit_when_done = false;
    // The icons the last form peer was made with.
    std::size_t icons = 0;
};

Log& log();

// A fresh log for one test, cleared again when it ends.
class ScopedLog {
public:
    ScopedLog() { log() = {}; }
    ~ScopedLog() { log() = {}; }
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;

    Log* operator->() const { return &log(); }
};

}
