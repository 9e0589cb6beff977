/*
 * Gives an image control a child window of its form's window: the peer registers the window class,
 * creates the child at the image's bounds in the form's scale and puts it last among its siblings.
 * The window procedure finds the peer from the window and hands each WM_PAINT to the layer through
 * window_events, on a canvas at the form's current scale; other messages go to the default
 * procedure.
 */
#include "canvas.h"
#include "display.h"
#include "form_peer.h"
#include "platform/image.h"
#include "platform/window_events.h"
#include "scale.h"

namespace win32 {

namespace {

constexpr wchar_t k_class_name[] = L"ResourceImage";

// A child window that the picture is painted into. Its background is the
// form's, so where the picture is not, the form shows; it takes no focus.
class ImagePeer : public TControlPeer {
public:
    ImagePeer(TImage& image, FormPeer& form)
        : m_image(image)
        , m_form(form)
    {
        register_window_class(k_class_name, window_procedure);
        const RECT rect = form.Scaling().Layout(image.BoundsRect());
        m_window.reset(CreateWindowExW(0, k_class_name, L"", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
            rect.right - rect.left, rect.bottom - rect.top, form.Handle(), nullptr, instance(), this));
        if (!m_window)
            throw_last_error("Cannot create the image");
        stack_last(m_window.get());
    }
    ImagePeer(const ImagePeer&) = delete;
    ImagePeer& operator=(const ImagePeer&) = delete;

    // Reads the form's scale at each call, so the bounds follow the window when it moves to a
    // monitor of another density.
    void Update() override { place_child(m_window.get(), m_image.BoundsRect(), m_form.Scaling()); }

    void Invalidate() override { InvalidateRect(m_window.get(), nullptr, TRUE); }

    void SetFocus() override {}

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        auto* peer = window_peer<ImagePeer>(window, message, lparam);
        if (peer && message == WM_PAINT) {
            peer->paint(window);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    void paint(HWND window)
    {
        // PaintDc ends the paint when it leaves scope, after the layer has drawn.
        const PaintDc dc(window);
        Canvas canvas(dc.get(), m_form.Scaling());
        window_events::paint(m_image, canvas);
    }

    TImage& m_image;
    const FormPeer& m_form;
    UniqueWindow m_window;
};

}

}

std::unique_ptr<TControlPeer> window_system::create_image_peer(TImage& image, TFormPeer& parent)
{
    return std::make_unique<win32::ImagePeer>(image, static_cast<win32::FormPeer&>(parent));
}
