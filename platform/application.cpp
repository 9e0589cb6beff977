#include "application.h"

#include <cstdio>
#include <cstdlib>

#include "exception.h"
#include "platform/os/program_name.h"
#include "platform/resources/executable_resources.h"
#include "platform/resources/resource_list.h"
#include "window_system.h"

namespace {

// A program body raises nothing itself; what escapes it (a main window that
// cannot be made) ends the program with a failure code. The message goes to
// standard error, and to a dialog when a display is open: started from a
// desktop, the program has nowhere else to say why it is gone.
[[noreturn]] void report_uncaught_exception() noexcept
{
    bool told = false;
    try {
        std::string message = "Terminated";
        try {
            if (const std::exception_ptr error = std::current_exception())
                std::rethrow_exception(error);
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
            message = "Unknown error";
        }
        (void)std::fprintf(stderr, "%s\n", message.c_str());
        told = true;
        window_system::show_fatal_error(Application->Title(), message);
    } catch (...) {
        if (!told)
            (void)std::fputs("Unknown error\n", stderr);
    }
    std::_Exit(EXIT_FAILURE);
}

}

void TApplication::Initialize()
{
    std::set_terminate(report_uncaught_exception);
    window_system::initialize();
    m_icon = LoadMainIcon();
}

// An entry in the list may be removed while the application runs, so it is
// copied; the executable's own is read when a window system asks for its images.
TIconGroup TApplication::LoadMainIcon()
{
    if (const TLResource* entry = ResourceList->Find("MAINICON"))
        return TIconGroup::Copying(entry->Value());
    return TIconGroup::OfExecutable("MAINICON");
}

void TApplication::Run()
{
    if (!m_main_form)
        return;
    m_main_form->Show();
    while (!m_terminated)
        if (!window_system::wait_for_events())
            Terminate();
    // The window goes at once; the form itself lives until the application does.
    m_main_form->Hide();
}

// Whatever ends the program, the window system is told: a message that it
// dispatches without returning from its wait (one sent from another process)
// would otherwise leave the loop waiting for the next event.
void TApplication::Terminate() noexcept
{
    m_terminated = true;
    window_system::wake();
}

std::string TApplication::Title() const
{
    return m_main_form ? m_main_form->Caption() : program_name();
}

void TApplication::Dispatch(TObject& sender, const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        report(sender, error);
    } catch (...) {
        report(sender, Exception("Unknown error"));
    }
}

void TApplication::HandleException(TObject& sender, const std::exception& error)
{
    if (OnException) {
        OnException(sender, error);
        return;
    }
    show_error(error.what());
}

// An error in OnException itself goes to the dialog, not back to OnException,
// which would only raise again.
void TApplication::report(TObject& sender, const std::exception& error) noexcept
{
    try {
        HandleException(sender, error);
    } catch (const std::exception& raised) {
        show_error(raised.what());
    } catch (...) {
        show_error("Unknown error");
    }
}

void TApplication::show_error(std::string_view message)
{
    if (window_system::show_error_dialog(Title(), message) == TErrorChoice::Quit)
        Terminate();
}

void TApplication::adopt_form(std::unique_ptr<TForm> form)
{
    TForm& adopted = InsertComponent(std::move(form));
    if (!m_main_form)
        m_main_form = &adopted;
}

TApplication& application_of(const TForm& form)
{
    auto* owner = dynamic_cast<TApplication*>(form.Owner());
    return owner ? *owner : *Application;
}

template<>
TApplication& TProcessObject<TApplication>::operator*() const
{
    static TApplication application;
    return application;
}
