#pragma once

#include <optional>
#include <string>
#include <vector>

#include "deadline.h"

struct _XDisplay; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): Xlib's own name for Display

namespace e2e {

// A window manager that takes its time: it holds back every top-level
// window's request to be mapped until it is released, so the window shows
// nothing and its client hears nothing of it meanwhile.
class HeldMaps {
public:
    explicit HeldMaps(const std::string& display_name);
    ~HeldMaps();
    HeldMaps(const HeldMaps&) = delete;
    HeldMaps& operator=(const HeldMaps&) = delete;

    // Waits until some window has asked to be mapped.
    bool wait_for_request(const Deadline& deadline);
    // Maps the windows that asked, and leaves the windows alone from now on.
    void release();

private:
    void take_requests();

    _XDisplay* m_display = nullptr;
    std::vector<unsigned long> m_held;
};

}
