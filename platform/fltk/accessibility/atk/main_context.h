#pragma once

#include <utility>
#include <vector>

#include <glib.h>

namespace fltk::accessibility {

// GLib's default main context, served from FLTK's event wait instead of a
// thread or a loop of its own: before each wait it dispatches what is ready,
// then FLTK watches the context's descriptors and its next timeout. The
// bridge's D-Bus connection lives on this context. Nested loops, such as a
// modal dialog's, serve it as well.
class MainContext {
public:
    MainContext();
    ~MainContext();
    MainContext(const MainContext&) = delete;
    MainContext& operator=(const MainContext&) = delete;

    // Dispatches what is ready now, without waiting.
    void dispatch();
    // Tells FLTK what to wait for before dispatching again.
    void watch();

private:
    static void woken(int fd, void* data);
    static void timed_out(void* data);

    GMainContext* m_context;
    std::vector<GPollFD> m_polled;
    std::vector<std::pair<int, int>> m_watched; // descriptor, FLTK's conditions
};

}
