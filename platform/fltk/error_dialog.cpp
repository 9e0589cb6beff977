#include <algorithm>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "label.h"
#include "platform/window_system.h"
#include "warm_up.h"

namespace fltk {

namespace {

constexpr int k_margin = 12;
constexpr int k_button_width = 90;
constexpr int k_button_height = 25;
constexpr int k_label_size = 12;

// A modal message with two ways out. Ctrl+C copies the message, as message boxes do.
class ErrorDialog : public Fl_Window {
public:
    ErrorDialog(std::string_view title, std::string_view message)
        : Fl_Window(320, 120)
        , m_message(message)
        , m_label(literal_label(message))
    {
        copy_label(std::string(title).c_str());
        xclass("resource");
        set_modal();

        fl_font(FL_HELVETICA, k_label_size);
        int text_width = 360;
        int text_height = 0;
        fl_measure(m_label.c_str(), text_width, text_height);
        const int width = std::max(text_width, 2 * k_button_width + k_margin) + 2 * k_margin;
        const int height = text_height + 3 * k_margin + k_button_height;
        size(width, height);

        auto* text = new Fl_Box(k_margin, k_margin, width - 2 * k_margin, text_height, m_label.c_str());
        text->labelsize(k_label_size);
        text->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

        const int y = height - k_margin - k_button_height;
        auto* go_on = new Fl_Return_Button(width - 2 * (k_button_width + k_margin), y, k_button_width, k_button_height, "Continue");
        go_on->labelsize(k_label_size);
        go_on->callback(choose, this);
        auto* quit = new Fl_Button(width - k_button_width - k_margin, y, k_button_width, k_button_height, "&Quit");
        quit->labelsize(k_label_size);
        quit->callback(choose, this);
        m_quit = quit;
        end();
        // Closing the dialog goes on, as Continue does.
        callback(choose, this);

        if (Fl_Window* main = Fl::first_window())
            position(main->x() + (main->w() - width) / 2, main->y() + (main->h() - height) / 2);
    }

    TErrorChoice run()
    {
        show();
        while (shown())
            Fl::wait();
        return m_choice;
    }

    int handle(int event) override
    {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && (Fl::event_state() & FL_CTRL)
            && (Fl::event_key() == 'c' || Fl::event_key() == 'C')) {
            Fl::copy(m_message.data(), static_cast<int>(m_message.size()), 1);
            return 1;
        }
        return Fl_Window::handle(event);
    }

private:
    static void choose(Fl_Widget* widget, void* data)
    {
        auto& dialog = *static_cast<ErrorDialog*>(data);
        dialog.m_choice = widget == dialog.m_quit ? TErrorChoice::Quit : TErrorChoice::Continue;
        dialog.hide();
    }

    std::string m_message;
    std::string m_label;
    const Fl_Widget* m_quit = nullptr;
    TErrorChoice m_choice = TErrorChoice::Continue;
};

}

}

TErrorChoice window_system::show_error_dialog(std::string_view title, std::string_view message)
{
    fltk::finish_warm_up();
    fltk::ErrorDialog dialog(title, message);
    return dialog.run();
}
