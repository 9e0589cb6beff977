/*
 * Implements the image control. A picture change re-applies Transparent to the new graphic,
 * resizes the control under AutoSize, repaints and raises OnPictureChanged. Paint draws a
 * non-empty graphic into DestRect, which is scaled by Stretch and Proportional and offset by
 * Center. Published properties set the five boolean options by name and fall back to the base
 * control's properties.
 */
#include "image.h"

#include "platform/forms/form_node.h"
#include "platform/forms/published.h"
#include "platform/graphics/canvas.h"

namespace {

constexpr TPublishedProperty<TImage> k_properties[] = {
    { "AutoSize", [](TImage& i, const TFormValue& v) { i.SetAutoSize(boolean_value(v, "AutoSize")); } },
    { "Center", [](TImage& i, const TFormValue& v) { i.SetCenter(boolean_value(v, "Center")); } },
    { "Stretch", [](TImage& i, const TFormValue& v) { i.SetStretch(boolean_value(v, "Stretch")); } },
    { "Proportional", [](TImage& i, const TFormValue& v) { i.SetProportional(boolean_value(v, "Proportional")); } },
    { "Transparent", [](TImage& i, const TFormValue& v) { i.SetTransparent(boolean_value(v, "Transparent")); } },
};

}

TImage::TImage(TComponent* owner)
    : TControl(owner)
{
    // Set once, here: TPicture has a single OnChange, so replacing it elsewhere would stop the
    // control from following its picture.
    m_picture.OnChange = [this](TObject&) { picture_changed(); };
}

void TImage::SetAutoSize(bool value)
{
    m_auto_size = value;
    adjust_size();
}

void TImage::SetCenter(bool value)
{
    m_center = value;
    Invalidate();
}

void TImage::SetStretch(bool value)
{
    m_stretch = value;
    Invalidate();
}

void TImage::SetProportional(bool value)
{
    m_proportional = value;
    Invalidate();
}

void TImage::SetTransparent(bool value)
{
    m_transparent = value;
    // The current graphic is told directly, since picture_changed applies the flag only when a new
    // graphic arrives.
    if (TGraphic* graphic = m_picture.Graphic())
        graphic->SetTransparent(value);
    Invalidate();
}

TRect TImage::DestRect() const
{
    const int picture_width = m_picture.Width();
    const int picture_height = m_picture.Height();
    int width = picture_width;
    int height = picture_height;
    // larger decides whether Proportional alone scales the picture; a picture that already fits
    // keeps its own size unless Stretch is set.
    const bool larger = picture_width > Width() || picture_height > Height();
    if (m_stretch || (m_proportional && larger)) {
        if (m_proportional && picture_width > 0 && picture_height > 0) {
            // Fit inside the control, keeping the aspect ratio.
            const long long by_width = static_cast<long long>(Width()) * picture_height;
            const long long by_height = static_cast<long long>(Height()) * picture_width;
            // Cross-multiplied to avoid dividing. For a 200x100 picture in a 100x100 control,
            // by_width is 10000 and by_height is 20000, so width is 100 and height is 10000/200 =
            // 50. long long keeps the products from overflowing int.
            if (by_width <= by_height) {
                width = Width();
                height = static_cast<int>(by_width / picture_width);
            } else {
                height = Height();
                width = static_cast<int>(by_height / picture_height);
            }
        } else {
            width = Width();
            height = Height();
        }
    }
    TRect rect { 0, 0, width, height };
    if (m_center) {
        // Left and top go negative when an unscaled picture is larger than the control, which
        // keeps its middle in view.
        rect.left = (Width() - width) / 2;
        rect.top = (Height() - height) / 2;
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
    return rect;
}

void TImage::Paint(TCanvas& canvas)
{
    if (const TGraphic* graphic = m_picture.Graphic(); graphic && !graphic->Empty())
        graphic->Draw(canvas, DestRect());
}

void TImage::CreatePeer(TFormPeer& parent)
{
    m_peer = window_system::create_image_peer(*this, parent);
}

bool TImage::SetPublishedProperty(std::string_view name, const TFormValue& value)
{
    return set_published_property<TImage>(*this, k_properties, name, value)
        || TControl::SetPublishedProperty(name, value);
}

void TImage::picture_changed()
{
    if (TGraphic* graphic = m_picture.Graphic())
        graphic->SetTransparent(m_transparent);
    adjust_size();
    Invalidate();
    if (OnPictureChanged)
        OnPictureChanged(*this);
}

void TImage::adjust_size()
{
    if (m_auto_size && m_picture.Graphic())
        SetBounds(Left(), Top(), m_picture.Width(), m_picture.Height());
}
