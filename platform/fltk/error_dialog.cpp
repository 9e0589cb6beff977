/*
 * Shows a modal error message with its buttons and returns the choice: recoverable errors offer
 * Continue or Quit, fatal ones Close alone. The dialog measures its wrapped text at the display
 * scale, sizes itself around the text and button row, centres itself, and run() spins FLTK's loop
 * until choose hides it.
 */
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "label.h"
#include "platform/window_system.h"
#include "scale.h"
#include "startup_notification.h"
#include "warm_up.h"

namespace fltk {

namespace {

constexpr int k_margin = 12;
constexpr int k_button_width = 90;
constexpr int k_button_height = 25;
constexpr int k_label_size = 12;
constexpr int k_text_width = 360;

struct Choice {
    const char* label;
    TErrorChoice choice;
};

// The first choice is the default, taken by Enter; closing the dialog takes it too.
constexpr std::array k_go_on_or_quit { Choice { "Continue", TErrorChoice::Continue }, Choice { "&Quit", TErrorChoice::Quit } };
constexpr std::array k_close { Choice { "Close", TErrorChoice::Quit } };

// A modal message with its ways out, at the display's scale. Ctrl+C copies the
// message, as message boxes do.
class ErrorDialog : public Fl_Window {
public:
    ErrorDialog(std::string_view title, std::string_view message, std::span<const Choice> choices)
        : Fl_Window(320, 120)
        , m_message(message)
        , m_label(literal_label(message))
        , m_choice(choices.front().choice)
    {
        // copy_label, as the title view need not outlive the call; the message is kept in
        // m_message for Ctrl+C.
        copy_label(std::string(title).c_str());
        xclass("resource");
        set_modal();

        const int scale = scale_factor();
        const int margin = k_margin * scale;
        const int button_width = k_button_width * scale;
        const int button_height = k_button_height * scale;
        const int label_size = k_label_size * scale;
        const int buttons = static_cast<int>(choices.size());

        fl_font(FL_HELVETICA, label_size);
        // fl_measure wraps at this width and returns the size taken, so short text can come back
        // narrower and the button row then sets the width.
        int text_width = k_text_width * scale;
        int text_height = 0;
        fl_measure(m_label.c_str(), text_width, text_height);
        // Two buttons at scale 1 make a row of 2 × 90 + 12 = 192, so a 150-pixel text still gives
        // a window 192 + 24 = 216 wide.
        const int row_width = buttons * button_width + (buttons - 1) * margin;
        const int width = std::max(text_width, row_width) + 2 * margin;
        const int height = text_height + 3 * margin + button_height;
        size(width, height);

        auto* text = new Fl_Box(margin, margin, width - 2 * margin, text_height, m_label.c_str());
        text->labelsize(label_size);
        text->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

        // The buttons in a row at the bottom right, the default first.
        const int y = height - margin - button_height;
        // A margin follows each button, so the last ends one margin from the right: 216 − 2 × 102
        // = 12, the buttons at 12 and 114, ending at 204.
        int x = width - buttons * (button_width + margin);
        for (const Choice& choice : choices) {
            Fl_Button* button = &choice == &choices.front() ? new Fl_Return_Button(x, y, button_width, button_height, choice.label)
                                                            : new Fl_Button(x, y, button_width, button_height, choice.label);
            button->labelsize(label_size);
            button->callback(choose, this);
            m_buttons.push_back({ button, choice.choice });
            x += button_width + margin;
        }
        end();
        // Closing the window calls choose with the window itself, which matches no button and
        // leaves m_choice at the default.
        callback(choose, this);

        centre();
    }

    TErrorChoice run()
    {
        {
            // The scope ends the StartupIdOnCreation right after show(), before the loop runs.
            const StartupIdOnCreation startup_id(*this);
            show();
        }
        while (shown())
            Fl::wait();
        return m_choice;
    }

    // When start-up fails, this is the window a launcher waits for.
    void flush() override
    {
        Fl_Window::flush();
        complete_startup_notification(*this);
    }

    int handle(int event) override
    {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && (Fl::event_state() & FL_CTRL)
            && (Fl::event_key() == 'c' || Fl::event_key() == 'C')) {
            // The message as given, not the label made for drawing; the 1 puts it on the clipboard
            // rather than the selection.
            Fl::copy(m_message.data(), static_cast<int>(m_message.size()), 1);
            return 1;
        }
        return Fl_Window::handle(event);
    }

private:
    // Over the main window, or amid the screen before there is one.
    void centre()
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        if (const Fl_Window* main = Fl::first_window()) {
            x = main->x();
            y = main->y();
            width = main->w();
            height = main->h();
        } else {
            Fl::screen_work_area(x, y, width, height);
        }
        // A 216-wide dialog over an 800-wide window at x 100 goes to 100 + 292 = 392.
        position(x + (width - w()) / 2, y + (height - h()) / 2);
    }

    struct Button {
        const Fl_Widget* widget;
        TErrorChoice choice;
    };

    static void choose(Fl_Widget* widget, void* data)
    {
        auto& dialog = *static_cast<ErrorDialog*>(data);
        for (const Button& button : dialog.m_buttons)
            if (button.widget == widget)
                dialog.m_choice = button.choice;
        dialog.hide();
    }

    std::string m_message;
    std::string m_label;
    std::vector<Button> m_buttons;
    TErrorChoice m_choice;
};

}

}

TErrorChoice window_system::show_error_dialog(std::string_view title, std::string_view message)
{
    fltk::finish_warm_up();
    fltk::ErrorDialog dialog(title, message, fltk::k_go_on_or_quit);
    return dialog.run();
}

void window_system::show_fatal_error(std::string_view title, std::string_view message)
{
    // Without an open display nothing is shown.
    if (!fl_display)
        return;
    fltk::finish_warm_up();
    fltk::ErrorDialog dialog(title, message, fltk::k_close);
    dialog.run();
}
