#include "form_peer.h"

#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_RGB_Image.H>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/icon_group.h"
#include "wm_ping.h"

namespace fltk {

namespace {

// FLTK copies the icons it is given, so these may go once the window has them.
void set_icons(Fl_Window& window, std::span<const TIconImage> icons)
{
    std::vector<std::unique_ptr<Fl_RGB_Image>> images;
    for (const TIconImage& icon : icons) {
        if (!icon.png.empty())
            images.push_back(std::make_unique<Fl_PNG_Image>(nullptr,
                reinterpret_cast<const unsigned char*>(icon.png.data()), static_cast<int>(icon.png.size())));
        else
            images.push_back(std::make_unique<Fl_RGB_Image>(icon.rgba.data(), icon.width, icon.height, 4));
    }
    // An image FLTK cannot decode is left out; the window still gets the others.
    std::vector<const Fl_RGB_Image*> pointers;
    for (const auto& image : images)
        if (image->w() > 0 && image->h() > 0)
            pointers.push_back(image.get());
    window.icons(pointers.data(), static_cast<int>(pointers.size()));
}

}

FormWindow::FormWindow(TForm& form, std::span<const TIconImage> icons)
    : Fl_Double_Window(form.Left(), form.Top(), form.ClientWidth(), form.ClientHeight())
    , m_form(form)
{
    end();
    copy_label(form.Caption().c_str());
    xclass("resource");
    set_icons(*this, icons);
    // No resizable child: the controls keep their place and size, while the user
    // may still resize the window.
    resizable(nullptr);
    size_range(1, 1, 0, 0);
    callback(close_requested, this);
}

int FormWindow::handle(int event)
{
    if (event == FL_SHORTCUT) {
        const int key = Fl::event_key();
        if ((key == FL_Enter || key == FL_KP_Enter) && m_form.DialogKey(TDialogKey::Enter))
            return 1;
        // Taken here whether or not a cancel button pressed: FLTK's default would close the window.
        if (key == FL_Escape) {
            m_form.DialogKey(TDialogKey::Escape);
            return 1;
        }
    }
    return Fl_Double_Window::handle(event);
}

void FormWindow::close_requested(Fl_Widget*, void* data)
{
    auto& window = *static_cast<FormWindow*>(data);
    Application->Dispatch(window.m_form, [&window] { window.m_form.Close(); });
}

FormPeer::FormPeer(TForm& form, std::span<const TIconImage> icons)
    : m_form(form)
    , m_window(std::make_unique<FormWindow>(form, icons))
{
}

void FormPeer::Update()
{
    m_window->copy_label(m_form.Caption().c_str());
    m_window->resize(m_form.Left(), m_form.Top(), m_form.ClientWidth(), m_form.ClientHeight());
}

void FormPeer::Invalidate()
{
    m_window->redraw();
}

void FormPeer::SetFocus()
{
    m_window->take_focus();
}

void FormPeer::Show()
{
    m_window->show();
    advertise_wm_ping(*m_window);
}

void FormPeer::Hide()
{
    m_window->hide();
}

}

std::unique_ptr<TFormPeer> window_system::create_form_peer(TForm& form, std::span<const TIconImage> icons)
{
    return std::make_unique<fltk::FormPeer>(form, icons);
}
