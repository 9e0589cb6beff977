#include "accessibility.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include "accessibility_bus.h"
#include "accessibility_switch.h"
#include "known_accessibility_bus.h"
#include "module_libraries.h"
#include "session_status.h"

namespace fltk::accessibility {

namespace {

// The application as assistive tools see it: its windows that are shown.
class Application final : public Accessible {
public:
    Role role() const override { return Role::application; }
    std::string name() const override { return program_invocation_short_name; }
    std::string id() const override { return {}; }
    unsigned states() const override { return 0; }
    Accessible* container() const override { return nullptr; }
    std::vector<Accessible*> contents() const override { return m_frames; }

    void add(Accessible& frame)
    {
        if (std::ranges::find(m_frames, &frame) == m_frames.end())
            m_frames.push_back(&frame);
    }
    void remove(Accessible& frame) noexcept { std::erase(m_frames, &frame); }

private:
    std::vector<Accessible*> m_frames;
};

// The program's FLTK, lent to the module, which links none of its own.
class FltkEventLoop final : public EventLoop {
public:
    void watch(int fd, unsigned conditions, Woken woken, void* data) override
    {
        int when = 0;
        if ((conditions & k_readable) != 0)
            when |= FL_READ;
        if ((conditions & k_writable) != 0)
            when |= FL_WRITE;
        if ((conditions & k_exceptional) != 0)
            when |= FL_EXCEPT;
        Fl::add_fd(fd, when, woken, data);
    }
    void unwatch(int fd) noexcept override { Fl::remove_fd(fd); }
    void after(double seconds, Due due, void* data) override { Fl::add_timeout(seconds, due, data); }
    void cancel(Due due, void* data) noexcept override { Fl::remove_timeout(due, data); }
    void before_each_wait(Due check, void* data) override { Fl::add_check(check, data); }
    const char* toolkit_name() const noexcept override { return "FLTK"; }
    const char* toolkit_version() const noexcept override { return m_version.c_str(); }

private:
    std::string m_version = std::to_string(FL_MAJOR_VERSION) + "." + std::to_string(FL_MINOR_VERSION) + "."
        + std::to_string(FL_PATCH_VERSION);
};

// The module beside the program, where the install puts it: the directory of
// the executable, then the path the build gives.
std::string module_path()
{
    std::string executable(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", executable.data(), executable.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= executable.size())
        return {};
    executable.resize(static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/') + 1) + RESOURCE_ACCESSIBILITY_MODULE;
}

// The accessibility bus's address on the root window, where the bus's launcher
// publishes it for programs that have no session bus to ask.
std::optional<std::string> accessibility_bus_on_display()
{
    const Atom property = XInternAtom(fl_display, "AT_SPI_BUS", True);
    if (property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // An address is a line of text; a longer one is none the launcher wrote.
    constexpr long k_longest_address = 1024;
    const int status = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), property, 0, k_longest_address / 4,
        False, AnyPropertyType, &type, &format, &count, &remaining, &data);
    std::string address;
    if (status == Success && data && format == 8 && remaining == 0)
        address.assign(reinterpret_cast<const char*>(data), count); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): Xlib's bytes
    if (data)
        XFree(data);
    if (address.empty() || address.find('\0') != std::string::npos)
        return std::nullopt;
    return address;
}

// What the bridge says when it cannot reach the bus, said the same when the
// launcher gives no address.
constexpr const char* k_no_accessibility_bus = "the accessibility bus cannot be reached";

class Session {
public:
    void after_first_paint()
    {
        if (m_asked)
            return;
        m_asked = true;
        if (const auto forced = switch_from_environment(std::getenv("RESOURCE_ACCESSIBILITY"), std::getenv("NO_AT_BRIDGE"))) {
            if (*forced)
                start();
            return;
        }
        if (const auto address = session_bus_address(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"))) {
            std::string error;
            m_status = SessionStatus::ask(
                *address, [this] { start(); }, error);
            if (m_status)
                return;
        }
        // No session bus to ask (a program run by another user, over ssh):
        // an accessibility bus on the display says a screen reader may listen.
        if (accessibility_bus_on_display())
            start();
    }

    void frame_shown(Accessible& frame) { m_application.add(frame); }
    void frame_hidden(Accessible& frame) noexcept { m_application.remove(frame); }
    Bridge* bridge() const noexcept { return m_bridge; }
    Accessible& application() noexcept { return m_application; }

private:
    // Accessibility is wanted: the bridge starts once the accessibility bus's
    // address is known, which it would otherwise ask for and wait. Its
    // libraries are looked for first, as without them the bus does not matter
    // and what to install does; the module is loaded now only when some seem
    // missing, when it fails at once if they are.
    void start()
    {
        if (m_started)
            return;
        m_started = true;
        if (!missing_module_libraries().empty() && !(m_module = load_module()))
            return;
        if (const auto known = known_accessibility_bus(std::getenv("AT_SPI_BUS_ADDRESS"), accessibility_bus_on_display)) {
            start_bridge(*known);
            return;
        }
        std::string error;
        if (const auto session_bus = session_bus_address(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")))
            m_address_question = AccessibilityBusQuestion::ask(
                *session_bus,
                [this](std::optional<std::string> address) {
                    if (address)
                        start_bridge(*address);
                    else
                        tell(k_no_accessibility_bus);
                },
                error);
        if (!m_address_question)
            tell(k_no_accessibility_bus);
    }

    void start_bridge(const std::string& accessibility_bus)
    {
        // The bridge reads the address from the environment before it asks.
        // The process has one thread now: the warm-up that ran beside the
        // first paint was joined before it, and the module starts none until
        // its bridge is started.
        const char* known = std::getenv("AT_SPI_BUS_ADDRESS");
        if ((!known || known != accessibility_bus) && setenv("AT_SPI_BUS_ADDRESS", accessibility_bus.c_str(), 1) != 0) {
            tell(k_no_accessibility_bus);
            return;
        }
        if (!m_module && !(m_module = load_module()))
            return;
        const auto start_bridge = reinterpret_cast<StartBridge>(dlsym(m_module, k_start_bridge)); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast): what dlsym gives
        if (!start_bridge) {
            tell(module_path() + " has no " + k_start_bridge);
            return;
        }
        std::string error;
        m_bridge = start_bridge(m_application, m_loop, error);
        if (!m_bridge)
            tell(error);
    }

    // The module registers GObject types, which cannot be unloaded. When it
    // cannot be loaded, the libraries it needs that are missing say more than
    // the loader's first complaint.
    static void* load_module()
    {
        void* module = dlopen(module_path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (module)
            return module;
        const std::string error = dlerror();
        const std::string missing = missing_module_libraries();
        tell("its module cannot be loaded: " + (missing.empty() ? error : missing));
        return nullptr;
    }

    // Accessibility was asked for and is not there: say why, once, and go on.
    static void tell(const std::string& why)
    {
        (void)std::fprintf(stderr, "%s: accessibility is on, but %s\n", program_invocation_short_name, why.c_str());
    }

    Application m_application;
    FltkEventLoop m_loop;
    std::unique_ptr<SessionStatus> m_status;
    std::unique_ptr<AccessibilityBusQuestion> m_address_question;
    void* m_module = nullptr;   // once loaded, for the life of the process
    Bridge* m_bridge = nullptr; // the module's, for the life of the process
    bool m_asked = false;
    bool m_started = false;
};

// Never destroyed: widgets that go while the process exits still tell it.
template<typename T>
union Lasting {
    T value;
    Lasting()
        : value()
    {
    }
    Lasting(const Lasting&) = delete;
    Lasting& operator=(const Lasting&) = delete;
    ~Lasting() {} // NOLINT(modernize-use-equals-default): a default one would be deleted, and it must not destroy the value
};

Session& session()
{
    static Lasting<Session> lasting;
    return lasting.value;
}

}

void after_first_paint()
{
    session().after_first_paint();
}

Accessible& application()
{
    return session().application();
}

void frame_shown(Accessible& frame)
{
    session().frame_shown(frame);
}

void frame_hidden(Accessible& frame) noexcept
{
    session().frame_hidden(frame);
}

void forget(Accessible& object) noexcept
{
    if (Bridge* bridge = session().bridge())
        bridge->forget(object);
}

void picture_changed(Accessible& object) noexcept
{
    if (Bridge* bridge = session().bridge())
        bridge->picture_changed(object);
}

}
