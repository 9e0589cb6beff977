/*
 * Declares the image control, which owns its picture and follows it through the picture's
 * OnChange. Each option setter stores its flag, then resizes or invalidates at once.
 */
#pragma once

#include "control.h"
#include "platform/graphics/picture.h"

// Shows a picture. With AutoSize it takes the picture's size, keeping its top-left corner.
class TImage : public TControl {
public:
    explicit TImage(TComponent* owner = nullptr);

    TPicture& Picture() noexcept { return m_picture; }
    const TPicture& Picture() const noexcept { return m_picture; }

    bool AutoSize() const noexcept { return m_auto_size; }
    void SetAutoSize(bool value);
    bool Center() const noexcept { return m_center; }
    void SetCenter(bool value);
    bool Stretch() const noexcept { return m_stretch; }
    void SetStretch(bool value);
    bool Proportional() const noexcept { return m_proportional; }
    void SetProportional(bool value);
    bool Transparent() const noexcept { return m_transparent; }
    void SetTransparent(bool value);

    // Where the picture is drawn, in the control's own coordinates.
    TRect DestRect() const;

    // Raised after the control has resized and invalidated for the new picture.
    TNotifyEvent OnPictureChanged;

    void Paint(TCanvas& canvas) override;
    void CreatePeer(TFormPeer& parent) override;
    bool SetPublishedProperty(std::string_view name, const TFormValue& value) override;

private:
    void picture_changed();
    void adjust_size();

    // Held by value, so the picture lives as long as the control; callers load or replace its
    // graphic through Picture().
    TPicture m_picture;
    bool m_auto_size = false;
    bool m_center = false;
    bool m_stretch = false;
    bool m_proportional = false;
    bool m_transparent = false;
};
