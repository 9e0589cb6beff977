#pragma once

#include <memory>
#include <string>

#include "deadline.h"
#include "program.h"

namespace e2e {

// A private Xvfb on a display of its own (24-bit, 1280 × 1024 unless asked for
// more), so tests running at the same time never share pointer, focus or
// windows. It is ready when the constructor returns, and ends with the object.
class XServer {
public:
    explicit XServer(int width = 1280, int height = 1024, Clock::duration start_budget = 20s);
    // A server short of memory: its address space is limited to `limit_bytes`,
    // so a large enough request fails with BadAlloc.
    static XServer short_of_memory(unsigned long limit_bytes);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The name to connect to, ":N".
    const std::string& display_name() const { return m_display; }

private:
    XServer(int width, int height, Clock::duration start_budget, unsigned long limit_bytes);

    std::unique_ptr<Program> m_xvfb;
    std::string m_display;
};

}
