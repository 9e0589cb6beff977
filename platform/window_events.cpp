#include "window_events.h"

#include "application.h"
#include "button.h"

namespace {

// The application a control's events go to: that of the form it stands on,
// found up its owners; the process's for a control on no form.
TApplication& application_for(const TControl& control)
{
    for (const TComponent* component = &control; component; component = component->Owner())
        if (const auto* form = dynamic_cast<const TForm*>(component))
            return application_of(*form);
    return *Application;
}

}

namespace window_events {

void button_pressed(TButton& button) noexcept
{
    application_for(button).Dispatch(button, [&button] { button.Click(); });
}

void close_requested(TForm& form) noexcept
{
    application_of(form).Dispatch(form, [&form] { form.Close(); });
}

// The form dispatches the button's handler through its own application; a form
// that belongs to none lets it escape, and it is caught here.
bool dialog_key(TForm& form, TDialogKey key) noexcept
{
    bool pressed = false;
    application_of(form).Dispatch(form, [&] { pressed = form.DialogKey(key); });
    return pressed;
}

void paint(TControl& control, TCanvas& canvas) noexcept
{
    application_for(control).Dispatch(control, [&] { control.Paint(canvas); });
}

void session_ending(TForm& form) noexcept
{
    application_of(form).Terminate();
}

bool is_main_form(const TForm& form) noexcept
{
    return application_of(form).MainForm() == &form;
}

void client_resized(TForm& form, int width, int height) noexcept
{
    application_of(form).Dispatch(form, [&] { form.ClientResized(width, height); });
}

}
