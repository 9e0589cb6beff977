/*
 * Keeps a control's bounds, caption and layout settings, and tells its peer of each change. Bounds
 * are stored as edges, cut so the far edge never passes the largest int. Setters compare first, so
 * an unchanged value causes no peer update. A parent resize goes through the anchor origin, which
 * places the control and is then told where it landed. Names from a description reach the setters
 * through the property table, and unknown names go on to TComponent.
 */
#include "control.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "platform/forms/form_node.h"
#include "platform/forms/published.h"

namespace {

// The Align entry casts the matched position straight to TAlign, so this order must match the
// enum's.
constexpr std::array<std::string_view, 6> k_align_names { "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient" };
// In the order of their bits.
constexpr std::array<std::string_view, 4> k_anchor_names { "akLeft", "akTop", "akRight", "akBottom" };

constexpr TPublishedProperty<TControl> k_properties[] = {
    { "Left", [](TControl& c, const TFormValue& v) { c.SetLeft(integer_value(v, "Left")); } },
    { "Top", [](TControl& c, const TFormValue& v) { c.SetTop(integer_value(v, "Top")); } },
    { "Width", [](TControl& c, const TFormValue& v) { c.SetWidth(integer_value(v, "Width")); } },
    { "Height", [](TControl& c, const TFormValue& v) { c.SetHeight(integer_value(v, "Height")); } },
    { "Caption", [](TControl& c, const TFormValue& v) { c.SetCaption(string_value(v, "Caption")); } },
    { "Align", [](TControl& c, const TFormValue& v) {
         c.SetAlign(static_cast<TAlign>(enumeration_value(v, "Align", k_align_names)));
     } },
    { "Anchors", [](TControl& c, const TFormValue& v) { c.SetAnchors(set_value(v, "Anchors", k_anchor_names)); } },
};

}

namespace {

// A description may hold any 32-bit values. A size that would take the far edge
// past the largest coordinate is cut there, so no edge or size overflows.
int far_edge(int near, int size)
{
    // A negative size counts as zero. Widening first keeps the sum exact: near 2147483000 plus
    // size 1000 gives 2147484000, which is cut to 2147483647.
    const std::int64_t edge = std::int64_t { near } + std::max(size, 0);
    return static_cast<int>(std::min<std::int64_t>(edge, std::numeric_limits<int>::max()));
}

}

void TControl::SetBounds(int left, int top, int width, int height)
{
    const TRect bounds { left, top, far_edge(left, width), far_edge(top, height) };
    // Returning early keeps repeated identical setters from making the peer update.
    if (bounds == m_bounds)
        return;
    m_bounds = bounds;
    if (m_peer)
        m_peer->Update();
}

void TControl::keep_bounds(int left, int top, int width, int height) noexcept
{
    m_bounds = { left, top, far_edge(left, width), far_edge(top, height) };
}

void TControl::ParentResized(AreaSize from, AreaSize to)
{
    const TRect bounds = m_anchor_origin.Place(m_bounds, m_anchors, from, to);
    SetBounds(bounds.left, bounds.top, bounds.Width(), bounds.Height());
    // Told where the control ended up, with its bounds as SetBounds stored them.
    m_anchor_origin.Placed(m_bounds);
}

void TControl::SetCaption(std::string caption)
{
    if (caption == m_caption)
        return;
    m_caption = std::move(caption);
    if (m_peer)
        m_peer->Update();
}

void TControl::Invalidate()
{
    if (m_peer)
        m_peer->Invalidate();
}

bool TControl::SetPublishedProperty(std::string_view name, const TFormValue& value)
{
    return set_published_property<TControl>(*this, k_properties, name, value)
        || TComponent::SetPublishedProperty(name, value);
}
