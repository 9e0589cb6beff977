/*
 * Implements the window_system functions with peers that draw nothing and append one line per
 * request to a single shared Log, which tests script and read. A form peer wraps a control peer
 * for the form itself, so its create, update, focus and destroy lines come from that inner peer.
 * wait_for_events runs the scripted events one per call.
 */
#include "recording_window_system.h"

#include <stdexcept>

#include "platform/button.h"
#include "platform/form.h"
#include "platform/graphics/icon_group.h"
#include "platform/image.h"

namespace recording {

Log& log()
{
    // A function-local static, so every peer and every test share one log, made on first use.
    static Log instance;
    return instance;
}

namespace {

void record(const TControl& control, const std::string& what)
{
    log().calls.push_back(control.Name() + " " + what);
}

std::string bounds_and_caption(const TControl& control)
{
    std::string text = std::to_string(control.Left()) + "," + std::to_string(control.Top()) + " "
        + std::to_string(control.Width()) + "x" + std::to_string(control.Height());
    // The caption is appended only when non-empty, so a control without one logs just its bounds.
    if (!control.Caption().empty())
        text += " '" + control.Caption() + "'";
    return text;
}

class ControlPeer : public TControlPeer {
public:
    explicit ControlPeer(const TControl& control)
        : m_control(control)
    {
        // Logging in the constructor makes the log's order follow the order in which the layer
        // makes peers.
        record(m_control, "create " + bounds_and_caption(m_control));
    }
    ~ControlPeer() override { record(m_control, "destroy"); }
    ControlPeer(const ControlPeer&) = delete;
    ControlPeer& operator=(const ControlPeer&) = delete;

    void Update() override { record(m_control, "update " + bounds_and_caption(m_control)); }
    void Invalidate() override { record(m_control, "invalidate"); }
    void SetFocus() override { record(m_control, "focus"); }

protected:
    const TControl& m_control;
};

class FormPeer : public TFormPeer {
public:
    explicit FormPeer(const TForm& form)
        : m_peer(form)
        , m_form(form)
    {
    }

    void Update() override { m_peer.Update(); }
    void Invalidate() override { m_peer.Invalidate(); }
    void SetFocus() override { m_peer.SetFocus(); }
    void Show() override { record(m_form, "show"); }
    void Hide() override { record(m_form, "hide"); }

private:
    ControlPeer m_peer;
    const TForm& m_form;
};

}

}

void window_system::initialize()
{
    recording::log().calls.emplace_back("initialize");
}

std::unique_ptr<TFormPeer> window_system::create_form_peer(TForm& form, const TIconGroup& icon)
{
    // Only the count of the icon group's images is kept, and each new form peer overwrites it.
    recording::log().icons = icon.Images().size();
    return std::make_unique<recording::FormPeer>(form);
}

std::unique_ptr<TControlPeer> window_system::create_button_peer(TButton& button, TFormPeer&)
{
    return std::make_unique<recording::ControlPeer>(button);
}

std::unique_ptr<TControlPeer> window_system::create_image_peer(TImage& image, TFormPeer&)
{
    return std::make_unique<recording::ControlPeer>(image);
}

bool window_system::wait_for_events()
{
    recording::Log& log = recording::log();
    if (log.events.empty()) {
        if (log.quit_when_done) {
            log.calls.emplace_back("quit");
            return false;
        }
        // A test that scripts too few events fails here instead of blocking forever.
        throw std::logic_error("the event loop waits for more than the test delivers");
    }
    // The event is taken off the queue before it runs, so an event that pushes more events does
    // not disturb itself.
    const std::function<void()> event = std::move(log.events.front());
    log.events.pop_front();
    event();
    return true;
}

void window_system::wake() noexcept
{
    recording::log().calls.emplace_back("wake");
}

TErrorChoice window_system::show_error_dialog(std::string_view title, std::string_view message)
{
    recording::log().dialogs.push_back({ std::string(title), std::string(message) });
    // Answers with the choice the test set; a fresh ScopedLog makes it Continue.
    return recording::log().choice;
}

void window_system::show_fatal_error(std::string_view title, std::string_view message)
{
    recording::log().fatal_errors.push_back({ std::string(title), std::string(message) });
}
