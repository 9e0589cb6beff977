// The program started by a launcher that shows it starting: the window carries
// the launcher's startup ID before it maps, and the program says "remove" for
// that ID once, after the window is mapped.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>

#include "resource_fixture.h"

// Last: Xlib's macros would clash with names in the headers above.
#include <X11/Xlib.h>

#include "grant_configure.h"

namespace e2e {
namespace {

// A startup-notification message as a launcher reads it: the type before the
// colon, and its KEY=value pairs, each value unquoted and unescaped.
struct StartupMessage {
    std::string type;
    std::map<std::string, std::string> values;
};

std::optional<StartupMessage> parse_startup_message(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    StartupMessage message { text.substr(0, colon), {} };
    std::size_t at = colon + 1;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const auto equals = text.find('=', at);
        if (equals == std::string::npos)
            break;
        const std::string key = text.substr(at, equals - at);
        std::string value;
        at = equals + 1;
        bool quoted = false;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '"') {
                quoted = !quoted;
            } else if (quoted && c == '\\' && at + 1 < text.size()) {
                value += text[++at];
            } else if (!quoted && c == ' ') {
                break;
            } else {
                value += c;
            }
        }
        if (quoted)
            return std::nullopt;
        message.values[key] = value;
    }
    return message;
}

// Plays a launcher and the window manager on a connection of its own: it hears
// the startup messages sent to the root window and, redirecting the maps of
// top-level windows, reads what a window carries when it asks to be mapped,
// then maps it.
class Launcher {
public:
    explicit Launcher(const std::string& display_name)
        : m_display(XOpenDisplay(display_name.c_str()))
    {
        if (!m_display)
            throw std::runtime_error("cannot open X display " + display_name);
        XSelectInput(m_display, DefaultRootWindow(m_display),
            SubstructureRedirectMask | SubstructureNotifyMask | PropertyChangeMask);
        XSync(m_display, False);
        m_begin = XInternAtom(m_display, "_NET_STARTUP_INFO_BEGIN", False);
        m_more = XInternAtom(m_display, "_NET_STARTUP_INFO", False);
    }
    ~Launcher() { XCloseDisplay(m_display); }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    struct Heard {
        std::string text;
        bool after_map = false; // some window had been mapped when it began
    };

    // Handles what has come in until `done` holds or the deadline passes.
    bool serve_until(const std::function<bool()>& done, const Deadline& deadline)
    {
        XSync(m_display, False);
        while (!done()) {
            if (XPending(m_display) == 0) {
                if (deadline.passed())
                    return false;
                pollfd readable { ConnectionNumber(m_display), POLLIN, 0 };
                poll(&readable, 1, std::min(deadline.remaining_ms(), 50));
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            handle(event);
        }
        return true;
    }

    // Everything the server sent before this call.
    void catch_up()
    {
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            handle(event);
        }
    }

    const std::vector<Heard>& messages() const { return m_messages; }
    // _NET_STARTUP_ID of each window as it first asked to be mapped; nothing: it had none.
    const std::map<Window, std::optional<std::string>>& ids_at_map_request() const { return m_ids_at_map_request; }
    bool mapped() const { return m_mapped; }

private:
    void handle(const XEvent& event)
    {
        switch (event.type) {
        case MapRequest:
            // A toolkit may ask again before the first is answered; the first counts.
            m_ids_at_map_request.try_emplace(event.xmaprequest.window, startup_id(event.xmaprequest.window));
            XMapWindow(m_display, event.xmaprequest.window);
            XFlush(m_display);
            break;
        case ConfigureRequest:
            grant_configure_request(m_display, event.xconfigurerequest);
            XFlush(m_display);
            break;
        case MapNotify:
            if (!event.xmap.override_redirect)
                m_mapped = true;
            break;
        case ClientMessage:
            take_piece(event.xclient);
            break;
        default:
            break;
        }
    }

    // A message comes in pieces of 20 bytes from one window, the first marked
    // as such, until a nul ends it.
    void take_piece(const XClientMessageEvent& piece)
    {
        if (piece.format != 8 || (piece.message_type != m_begin && piece.message_type != m_more))
            return;
        auto& partial = m_partial[piece.window];
        if (piece.message_type == m_begin)
            partial = Heard { {}, m_mapped };
        for (const char byte : piece.data.b) {
            if (byte == '\0') {
                m_messages.push_back(partial);
                m_partial.erase(piece.window);
                return;
            }
            partial.text += byte;
        }
    }

    std::optional<std::string> startup_id(Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_STARTUP_ID", False), 0,
            1024, False, AnyPropertyType, &type, &format, &count, &after, &data);
        std::optional<std::string> id;
        if (status == Success && data && format == 8 && type == XInternAtom(m_display, "UTF8_STRING", False))
            id.emplace(reinterpret_cast<const char*>(data), count);
        if (data)
            XFree(data);
        return id;
    }

    Display* m_display;
    Atom m_begin = None;
    Atom m_more = None;
    bool m_mapped = false;
    std::map<Window, Heard> m_partial;
    std::vector<Heard> m_messages;
    std::map<Window, std::optional<std::string>> m_ids_at_map_request;
};

struct LaunchCase {
    const char* label;
    std::optional<std::string> id; // nothing: DESKTOP_STARTUP_ID is not set

    friend void PrintTo(const LaunchCase& row, std::ostream* out) { *out << row.label; }
};

// A program started as a launcher starts it, with the launcher listening and
// the program's environment carrying the ID, when there is one.
class Launch {
public:
    Launch(const char* path, const std::optional<std::string>& id)
        : m_program(path, options(id))
    {
    }

    XServer m_server;
    Launcher m_launcher { m_server.display_name() };
    Program m_program;
    XSession m_session { m_server.display_name() };

private:
    Program::Options options(const std::optional<std::string>& id) const
    {
        Program::Options options = on_display(m_server.display_name());
        if (id)
            options.environment.push_back("DESKTOP_STARTUP_ID=" + *id);
        else
            options.environment.emplace_back("DESKTOP_STARTUP_ID");
        return options;
    }
};

class StartedByLauncher : public testing::TestWithParam<LaunchCase>, protected Launch {
protected:
    StartedByLauncher()
        : Launch(RESOURCE_PROGRAM, GetParam().id)
    {
    }
};

TEST_P(StartedByLauncher, WindowCarriesTheIdAndRemoveComesOnceAfterItMaps)
{
    const std::optional<std::string>& id = GetParam().id;
    ASSERT_TRUE(m_launcher.serve_until([&] { return m_launcher.mapped(); }, Deadline(k_patience)))
        << "the window never asked to be mapped; standard error:\n"
        << m_program.standard_error();
    const auto window = m_session.wait_for_window([&](WindowId w) { return m_session.title(w) == "Resource"; },
        Deadline(k_patience));
    ASSERT_TRUE(window);

    // Drawn, and every event before the click handled and painted: any message
    // sent on the first paint or on the click has been sent by now.
    m_session.click(*window, k_button_centre);
    ASSERT_TRUE(m_session.round_trip(*window, k_background_spot, Deadline(k_patience)));
    if (id)
        m_launcher.serve_until([&] { return !m_launcher.messages().empty(); }, Deadline(k_patience));
    m_launcher.catch_up();

    ASSERT_EQ(m_launcher.ids_at_map_request().size(), 1U) << "one top-level window asks to be mapped";
    EXPECT_EQ(m_launcher.ids_at_map_request().begin()->second, id) << "_NET_STARTUP_ID when the window asked to be mapped";
    if (!id) {
        EXPECT_TRUE(m_launcher.messages().empty()) << "a startup message without a launcher: "
                                                   << m_launcher.messages().front().text;
        return;
    }
    ASSERT_EQ(m_launcher.messages().size(), 1U);
    const auto& heard = m_launcher.messages().front();
    EXPECT_TRUE(heard.after_map) << "the message came before the window was mapped";
    const auto message = parse_startup_message(heard.text);
    ASSERT_TRUE(message) << "cannot read " << heard.text;
    EXPECT_EQ(message->type, "remove") << heard.text;
    EXPECT_EQ(message->values, (std::map<std::string, std::string> { { "ID", *id } })) << heard.text;

    m_session.request_close(*window);
    EXPECT_EQ(m_program.wait_for_exit(Deadline(k_patience)), ExitStatus::with_code(0));
}

INSTANTIATE_TEST_SUITE_P(Ids, StartedByLauncher,
    testing::Values(LaunchCase { "Plain", "launcher-1234-5678_TIME42" },
        LaunchCase { "WithSpaceAndQuotes", R"(my launcher "one" 42_TIME7)" },
        LaunchCase { "WithBackslashLongerThanThreePieces", R"(C:\launch\er/\"x\" and a tail of more bytes_TIME99)" },
        LaunchCase { "NoLauncher", std::nullopt }));

#ifdef RESOURCE_NO_FORM_FIXTURE
// When start-up fails, the error dialog is the window the launcher hears of.
TEST(StartupFailedAtLaunch, TheErrorDialogCarriesTheIdAndEndsTheLaunch)
{
    const std::string id = "launcher 7_TIME8";
    Launch launch(RESOURCE_NO_FORM_FIXTURE, id);
    Launcher& launcher = launch.m_launcher;
    ASSERT_TRUE(launcher.serve_until([&] { return !launcher.messages().empty(); }, Deadline(k_patience)))
        << "no startup message; standard error:\n"
        << launch.m_program.standard_error();
    launcher.catch_up();

    ASSERT_EQ(launcher.ids_at_map_request().size(), 1U);
    EXPECT_EQ(launcher.ids_at_map_request().begin()->second, id);
    ASSERT_EQ(launcher.messages().size(), 1U);
    EXPECT_TRUE(launcher.messages().front().after_map);
    const auto message = parse_startup_message(launcher.messages().front().text);
    ASSERT_TRUE(message) << launcher.messages().front().text;
    EXPECT_EQ(message->type, "remove");
    EXPECT_EQ(message->values, (std::map<std::string, std::string> { { "ID", id } }));

    launch.m_session.request_close(launcher.ids_at_map_request().begin()->first);
    EXPECT_EQ(launch.m_program.wait_for_exit(Deadline(k_patience)), ExitStatus::with_code(1));
}
#endif

}
}
