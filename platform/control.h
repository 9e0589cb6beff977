#pragma once

#include <memory>
#include <string>

#include "anchors.h"
#include "component.h"
#include "geometry.h"
#include "window_system.h"

class TCanvas;

enum class TAlign {
    alNone,
    alTop,
    alBottom,
    alLeft,
    alRight,
    alClient,
};

// Something with a place and a size on a form. It holds its properties itself;
// its window-system peer exists only while its form is shown.
class TControl : public TComponent {
public:
    using TComponent::TComponent;

    int Left() const noexcept { return m_bounds.left; }
    int Top() const noexcept { return m_bounds.top; }
    int Width() const noexcept { return m_bounds.Width(); }
    int Height() const noexcept { return m_bounds.Height(); }
    const TRect& BoundsRect() const noexcept { return m_bounds; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

    // Shown exactly as stored: no character has a meaning of its own.
    const std::string& Caption() const noexcept { return m_caption; }
    void SetCaption(std::string caption);

    // Only alNone is laid out: the control follows its parent's client area by
    // its anchors, by default left and top, where it keeps its place and size.
    TAlign Align() const noexcept { return m_align; }
    void SetAlign(TAlign align) noexcept { m_align = align; }
    TAnchors Anchors() const noexcept { return m_anchors; }
    void SetAnchors(TAnchors anchors) noexcept { m_anchors = anchors; }
    // The parent's client area was `from` and is now `to`: the control moves by
    // its anchors, reckoned from where it was last put other than by them.
    void ParentResized(AreaSize from, AreaSize to);

    // Asks for a repaint; nothing happens while there is no peer.
    void Invalidate();
    virtual void Paint(TCanvas&) {}

    // Whether the control takes the keyboard focus.
    virtual bool CanFocus() const noexcept { return false; }
    // Its place in the order Tab visits the form's controls; negative for none
    // of its own, as a control that takes no focus has.
    virtual int TabOrder() const noexcept { return -1; }

    virtual void CreatePeer(TFormPeer& parent) = 0;
    void DestroyPeer() noexcept { m_peer.reset(); }
    TControlPeer* Peer() const noexcept { return m_peer.get(); }

    bool SetPublishedProperty(std::string_view name, const TFormValue& value) override;

protected:
    // Holds new bounds without telling the peer: the window system has them already.
    void keep_bounds(int left, int top, int width, int height) noexcept;

    std::unique_ptr<TControlPeer> m_peer;

private:
    TRect m_bounds;
    std::string m_caption;
    TAlign m_align = TAlign::alNone;
    TAnchors m_anchors = akLeft | akTop;
    AnchorOrigin m_anchor_origin;
};
