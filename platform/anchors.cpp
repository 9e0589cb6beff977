#include "anchors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct Span {
    std::int64_t near;
    std::int64_t far;
};

// One axis of the rule, in 64 bits: the edges and sizes may be any int.
Span anchored_span(Span span, bool near_anchored, bool far_anchored, std::int64_t from, std::int64_t to)
{
    const std::int64_t grown = to - from;
    if (near_anchored && far_anchored)
        return { span.near, span.far + grown };
    if (far_anchored)
        return { span.near + grown, span.far + grown };
    if (near_anchored || from <= 0)
        return span;
    // The new near edge: the centre (near + far) / 2 scaled by to / from, less
    // half the size, to the nearest pixel. In double, as the product may pass
    // 64 bits; exact for any size a screen has.
    const std::int64_t size = span.far - span.near;
    const double near = std::floor((static_cast<double>(span.near + span.far) * static_cast<double>(to) - static_cast<double>(size) * static_cast<double>(from)) / (2.0 * static_cast<double>(from)) + 0.5);
    const double limit = std::ldexp(1.0, 40);
    const auto moved = static_cast<std::int64_t>(std::clamp(near, -limit, limit));
    return { moved, moved + size };
}

int clamped(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}

TRect anchored_bounds(const TRect& bounds, TAnchors anchors, AreaSize from, AreaSize to) noexcept
{
    const Span across = anchored_span({ bounds.left, bounds.right }, (anchors & akLeft) != 0, (anchors & akRight) != 0, from.width, to.width);
    const Span down = anchored_span({ bounds.top, bounds.bottom }, (anchors & akTop) != 0, (anchors & akBottom) != 0, from.height, to.height);
    // The far edge no nearer than the near one, and the size within int.
    const auto far_edge = [](std::int64_t near, std::int64_t far) {
        return clamped(std::clamp(far, std::int64_t { clamped(near) }, std::int64_t { clamped(near) } + std::numeric_limits<int>::max()));
    };
    return { clamped(across.near), clamped(down.near), far_edge(across.near, across.far), far_edge(down.near, down.far) };
}

TRect AnchorOrigin::Place(const TRect& bounds, TAnchors anchors, AreaSize from, AreaSize to) noexcept
{
    if (!m_taken || bounds != m_placed || anchors != m_anchors) {
        m_bounds = bounds;
        m_area = from;
        m_anchors = anchors;
        m_taken = true;
    }
    return anchored_bounds(m_bounds, m_anchors, m_area, to);
}
