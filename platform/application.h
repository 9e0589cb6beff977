#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "component.h"
#include "form.h"
#include "platform/forms/form_description.h"
#include "platform/graphics/icon_group.h"
#include "process_object.h"

using TExceptionEvent = std::function<void(TObject& sender, const std::exception& error)>;

// The application object: it connects to the window system, owns the forms and
// runs the event loop until the main form closes.
class TApplication : public TComponent, public TFormOwner {
public:
    // Connects to the window system and finds the application's icon.
    void Initialize();
    // The icon MAINICON: an entry of that name in ResourceList, else the
    // executable's icon group; no images when there is neither.
    static TIconGroup LoadMainIcon();

    // Makes a form of class T, owned by the application, into reference; the first
    // form made is the main form. The reference is set before the form reads its
    // description, and cleared again when that fails.
    template<typename T>
    void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>(this);
        reference = form.get();
        {
            const ClearedOnUnwind cleared(reference);
            read_form_description(*form);
        }
        adopt_form(std::move(form));
    }

    // Shows the main form and dispatches events until Terminate.
    void Run();
    // Ends the run: the wait for events in progress, if any, returns.
    void Terminate() noexcept override;
    bool Terminated() const noexcept { return m_terminated; }

    TForm* MainForm() const noexcept override { return m_main_form; }
    const TIconGroup& Icon() const noexcept override { return m_icon; }
    // The dialogs' title: the main form's caption; before there is one, the
    // executable's name.
    std::string Title() const;

    // Runs an event handler; what escapes it goes to HandleException, so that
    // nothing unwinds into the window system. What OnException raises in turn
    // is shown by the error dialog.
    void Dispatch(TObject& sender, const std::function<void()>& handler) noexcept override;
    // OnException when set, else the error dialog: going on, or ending the program.
    void HandleException(TObject& sender, const std::exception& error);

    // Takes the error dialog's place.
    TExceptionEvent OnException;

private:
    // Clears a reference when an exception leaves the scope. Nothing is caught
    // and thrown again: what escapes the program body must reach std::terminate
    // as it was raised, and GCC's unwinder for Windows aborts instead when an
    // exception rethrown from a handler finds no other.
    template<typename T>
    class ClearedOnUnwind {
    public:
        explicit ClearedOnUnwind(T*& reference) noexcept
            : m_reference(reference)
        {
        }
        ~ClearedOnUnwind()
        {
            if (std::uncaught_exceptions() > m_exceptions)
                m_reference = nullptr;
        }
        ClearedOnUnwind(const ClearedOnUnwind&) = delete;
        ClearedOnUnwind& operator=(const ClearedOnUnwind&) = delete;

    private:
        T*& m_reference;
        int m_exceptions = std::uncaught_exceptions();
    };

    void adopt_form(std::unique_ptr<TForm> form);
    void report(TObject& sender, const std::exception& error) noexcept;
    void show_error(std::string_view message);

    TForm* m_main_form = nullptr;
    TIconGroup m_icon;
    bool m_terminated = false;
};

// The process-wide application object, `Application->Run()`, made on first use.
template<>
TApplication& TProcessObject<TApplication>::operator*() const;
inline constexpr TProcessObject<TApplication> Application {};

// The application a form belongs to: its owner when that is one, else the process's.
TApplication& application_of(const TForm& form);
