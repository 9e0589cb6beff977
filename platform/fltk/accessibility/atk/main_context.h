#pragma once

#include <utility>
#include <vector>

#include <glib.h>

#include "platform/fltk/accessibility/accessible.h"

namespace fltk::accessibility {

// GLib's default main context, served from the program's event wait instead
// of a thread or a loop of its own: before each wait it dispatches what is
// ready, then the program's loop watches the context's descriptors and its
// next timeout. The bridge's D-Bus connection lives on this context. Nested
// loops, such as a modal dialog's, serve it as well.
class MainContext {
public:
    explicit MainContext(EventLoop& loop);
    ~MainContext();
    MainContext(const MainContext&) = delete;
    MainContext& operator=(const MainContext&) = delete;

    // Dispatches what is ready now, without waiting.
    void dispatch();
    // Tells the loop what to wait for before dispatching again.
    void watch();

private:
    static void woken(int fd, void* data);
    static void timed_out(void* data);

    EventLoop& m_loop;
    GMainContext* m_context;
    std::vector<GPollFD> m_polled;
    std::vector<std::pair<int, unsigned>> m_watched; // descriptor, the loop's conditions
};

}
