#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "at_spi.h"
#include "fake_bus.h"
#include "resource_fixture.h"
#include "session_bus.h"
#include "stand_in_launcher.h"

// Last: Xlib's macros would clash with names in the headers above.
#include <X11/Xlib.h>

namespace e2e {
namespace {

// The process's private session: one bus, with its accessibility bus and
// registry, for every test that runs in this process. libatspi connects to one
// accessibility bus per process, so the whole binary, run at once, shares it
// as a single test run by ctest does; each test sets what it needs on it.
SessionBus* g_bus = nullptr;

class PrivateSession : public testing::Environment {
public:
    void SetUp() override
    {
        try {
            m_bus = std::make_unique<SessionBus>();
            m_bus->set_accessibility(false, false);
            at_spi::connect();
        } catch (const std::exception& error) {
            FAIL() << "no private session: " << error.what();
        }
        g_bus = m_bus.get();
    }

    void TearDown() override
    {
        g_bus = nullptr;
        at_spi::disconnect();
        if (!m_bus)
            return;
        std::string left;
        for (const SessionBus::Process& process : m_bus->stop())
            left += " " + process.command + " (" + std::to_string(process.pid) + ")";
        EXPECT_EQ(left, "") << "these outlived the private session bus and were killed";
        m_bus.reset();
    }

private:
    std::unique_ptr<SessionBus> m_bus;
};

// NOLINTNEXTLINE(cert-err58-cpp): how a test without a main of its own adds an environment; gtest owns it.
testing::Environment* const k_private_session = testing::AddGlobalTestEnvironment(new PrivateSession);

std::string read_text(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::filesystem::path proc_of(pid_t pid)
{
    return std::filesystem::path("/proc") / std::to_string(pid);
}

// The libraries mapped into the process that mention `name`.
bool maps_mention(pid_t pid, std::string_view name)
{
    return read_text(proc_of(pid) / "maps").find(name) != std::string::npos;
}

// The names of the process's threads.
std::vector<std::string> threads_of(pid_t pid)
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator(proc_of(pid) / "task")) {
        std::string name = read_text(task.path() / "comm");
        name.erase(name.find_last_not_of('\n') + 1);
        names.push_back(name);
    }
    return names;
}

// The states among `wanted` that `states` lacks.
std::set<std::string> missing(const std::set<std::string>& states, std::initializer_list<const char*> wanted)
{
    std::set<std::string> lacking;
    for (const char* state : wanted)
        if (!states.contains(state))
            lacking.insert(state);
    return lacking;
}

Rect offset(Rect area, Point by)
{
    return { area.x + by.x, area.y + by.y, area.width, area.height };
}

// Gives the X input focus to a window, or to none, as a window manager does,
// over a connection of its own.
class FocusGiver {
public:
    explicit FocusGiver(const std::string& display_name)
        : m_display(XOpenDisplay(display_name.c_str()))
    {
        if (!m_display)
            throw std::runtime_error("cannot open X display " + display_name);
    }
    ~FocusGiver() { XCloseDisplay(m_display); }
    FocusGiver(const FocusGiver&) = delete;
    FocusGiver& operator=(const FocusGiver&) = delete;

    // 0: no window has the focus, and the keyboard goes nowhere.
    void give_to(WindowId window)
    {
        XSetInputFocus(m_display, window != 0 ? window : None, RevertToNone, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

// The program's one window as a screen reader finds it, with the window's controls.
struct FoundWindow {
    std::optional<at_spi::Accessible> application;
    std::optional<at_spi::Accessible> frame;
    std::vector<at_spi::Accessible> controls;
};

// Waits for the program on the desktop and reads its window; fails the test when they are not there.
void find_window(const Program& program, FoundWindow& found)
{
    found.application = at_spi::wait_for_application(program.pid(), Deadline(k_patience));
    ASSERT_TRUE(found.application) << "no application of process " << program.pid()
                                   << " on the desktop; the program's standard error:\n"
                                   << program.standard_error();
    const std::vector<at_spi::Accessible> windows = found.application->children();
    ASSERT_EQ(windows.size(), 1u) << "the application's children";
    found.frame = windows[0];
    found.controls = found.frame->children();
    ASSERT_FALSE(found.controls.empty()) << "the children of " << *found.frame;
}

// What the session says about accessibility as the program starts: the
// desktop's two settings and the program's own switch.
struct Session {
    const char* name;
    bool is_enabled = false;
    bool screen_reader_enabled = false;
    std::optional<std::string> switch_value; // RESOURCE_ACCESSIBILITY; nothing: unset
};

std::ostream& operator<<(std::ostream& out, const Session& session)
{
    return out << session.name;
}

std::vector<std::string> environment_of(const Session& session)
{
    // NO_AT_BRIDGE in a developer's environment would keep the bridge out.
    return { session.switch_value ? "RESOURCE_ACCESSIBILITY=" + *session.switch_value : "RESOURCE_ACCESSIBILITY", "NO_AT_BRIDGE" };
}

// Sets the session up before ProgramOnXvfb starts the program, so it is a base
// class listed first, and watches the program's questions to the launcher.
class SessionFirst {
protected:
    explicit SessionFirst(const Session& session)
    {
        g_bus->set_accessibility(session.is_enabled, session.screen_reader_enabled);
    }

    // The program's questions about org.a11y.Status among what was seen.
    std::vector<BusMessage> questions_of(pid_t program, const std::vector<BusMessage>& seen)
    {
        std::vector<BusMessage> questions;
        for (const BusMessage& message : seen)
            if (message.kind == BusMessage::Kind::method_call && message.path == "/org/a11y/bus"
                && message.interface == "org.freedesktop.DBus.Properties" && (message.member == "Get" || message.member == "GetAll")
                && message.first_argument == "org.a11y.Status" && sent_by(message.sender, program))
                questions.push_back(message);
        return questions;
    }

    static bool answered(const BusMessage& question, const std::vector<BusMessage>& seen)
    {
        return std::any_of(seen.begin(), seen.end(), [&](const BusMessage& message) {
            return (message.kind == BusMessage::Kind::method_return || message.kind == BusMessage::Kind::error)
                && message.reply_serial == question.serial && message.destination == question.sender;
        });
    }

    BusMonitor m_monitor { *g_bus,
        { "type='method_call',path='/org/a11y/bus',interface='org.freedesktop.DBus.Properties'", "type='method_return'",
            "type='error'" } };

private:
    // The program may ask on a connection it closes once answered, before its
    // process can be asked for. Only the program comes and goes on this bus
    // during a test (this process, the launcher and the registry stay), so a
    // sender that has gone was the program's.
    bool sent_by(const std::string& sender, pid_t program)
    {
        auto known = m_senders.find(sender);
        if (known == m_senders.end())
            known = m_senders.emplace(sender, g_bus->owner_process(sender)).first;
        return !known->second || *known->second == program;
    }

    std::map<std::string, std::optional<pid_t>> m_senders;
};

class AccessibleProgram : public SessionFirst, public ProgramOnXvfb {
protected:
    explicit AccessibleProgram(const Session& session)
        : SessionFirst(session)
        , ProgramOnXvfb(RESOURCE_PROGRAM, environment_of(session), "", k_unscaled)
    {
    }

    std::vector<BusMessage> questions() { return questions_of(m_program.pid(), m_monitor.messages()); }

    // The program decides after its first paint, once the launcher has
    // answered it. Its questions and their answers are seen on the bus; a
    // round trip through the window after the answers shows that the program
    // has read them. Questions asked one after another are each waited for.
    void wait_until_answered_and_read()
    {
        const Deadline deadline(k_patience);
        std::size_t read = 0;
        for (;;) {
            std::size_t asked = 0;
            const bool all_answered = m_monitor.wait_for(
                [&](const std::vector<BusMessage>& seen) {
                    const std::vector<BusMessage> asked_so_far = questions_of(m_program.pid(), seen);
                    asked = asked_so_far.size();
                    return asked > 0 && std::all_of(asked_so_far.begin(), asked_so_far.end(), [&](const BusMessage& question) {
                        return answered(question, seen);
                    });
                },
                deadline);
            ASSERT_TRUE(all_answered) << (asked == 0 ? "the program never asked org.a11y.Bus about org.a11y.Status"
                                                     : "the launcher's answers never went back to the program");
            if (asked == read)
                return;
            read = asked;
            settle();
        }
    }

    void expect_picture_shown()
    {
        const Image expected = leopard();
        const auto shown = m_session.wait_for_pixels(m_window, k_picture, expected, Deadline(k_patience));
        ASSERT_TRUE(shown.matched) << "the picture area: " << describe_difference(shown.image, expected);
    }
};

// The program on a desktop that has accessibility on, found on the bus as a
// screen reader finds it.
class AccessibleTree : public AccessibleProgram {
protected:
    AccessibleTree()
        : AccessibleProgram({ "enabled", true, false, std::nullopt })
    {
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramOnXvfb::SetUp());
        FoundWindow found;
        ASSERT_NO_FATAL_FAILURE(find_window(m_program, found));
        ASSERT_EQ(found.controls.size(), 2u) << "the children of " << *found.frame;
        m_application = found.application;
        m_frame = found.frame;
        m_button = found.controls[0];
        m_image = found.controls[1];
        const Rect client = m_session.geometry(m_window);
        m_origin = { client.x, client.y };
    }

    std::optional<at_spi::Accessible> m_application;
    std::optional<at_spi::Accessible> m_frame;
    std::optional<at_spi::Accessible> m_button;
    std::optional<at_spi::Accessible> m_image;
    Point m_origin; // the client area's top-left corner on the screen
};

TEST_F(AccessibleTree, ShowsTheWindowAndThenItsControlsInTabOrder)
{
    EXPECT_EQ(m_application->role(), at_spi::Role::application);
    EXPECT_EQ(m_application->name(), "resource");
    EXPECT_EQ(m_application->toolkit_name(), "FLTK");

    EXPECT_EQ(m_frame->role(), at_spi::Role::frame);
    EXPECT_EQ(m_frame->name(), "Resource");
    EXPECT_EQ(m_frame->accessible_id(), "Form1");
    const std::set<std::string> frame_states = m_frame->states();
    EXPECT_EQ(missing(frame_states, { "visible", "showing", "resizable" }), std::set<std::string> {})
        << "the frame's states: " << testing::PrintToString(frame_states);
    EXPECT_EQ(m_frame->extents(), m_session.geometry(m_window)) << "the frame against the X window's client area";

    EXPECT_EQ(m_button->role(), at_spi::Role::push_button);
    EXPECT_EQ(m_button->name(), "Загрузить");
    EXPECT_EQ(m_button->accessible_id(), "Button1");
    const std::set<std::string> button_states = m_button->states();
    EXPECT_TRUE(button_states.contains("focusable")) << "the button's states: " << testing::PrintToString(button_states);
    EXPECT_EQ(m_button->action_names(), std::vector<std::string> { "click" });
    EXPECT_EQ(m_button->extents(), offset(k_button, m_origin));

    EXPECT_EQ(m_image->role(), at_spi::Role::image);
    EXPECT_EQ(m_image->accessible_id(), "Image1");
    EXPECT_EQ(m_image->image_size(), (Size { 0, 0 })) << "before the picture is loaded";
    EXPECT_NO_THROW(m_image->image_description());
    // The control's bounds as the window's description sets them: it takes the
    // picture's size only once it has one.
    EXPECT_EQ(m_image->extents(), offset({ 0, 0, 176, 154 }, m_origin));
}

TEST_F(AccessibleTree, TheFrameIsActiveAndTheButtonFocusedWhileTheWindowHasTheInputFocus)
{
    FocusGiver focus(m_server.display_name());
    const struct {
        const char* what;
        WindowId focus;
        bool has_it;
    } steps[] = {
        { "no window has the focus", 0, false },
        { "the window has the focus", m_window, true },
        { "the window lost the focus", 0, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        focus.give_to(step.focus);
        std::set<std::string> frame;
        std::set<std::string> button;
        const bool followed = at_spi::wait_until(
            [&] {
                frame = m_frame->states();
                button = m_button->states();
                return frame.contains("active") == step.has_it && button.contains("focused") == step.has_it;
            },
            Deadline(k_patience));
        EXPECT_TRUE(followed) << "the frame's states: " << testing::PrintToString(frame)
                              << "; the button's: " << testing::PrintToString(button);
    }
}

TEST_F(AccessibleTree, TheButtonsClickActionShowsThePictureAndTheImageTakesItsSize)
{
    ASSERT_EQ(m_button->action_names(), std::vector<std::string> { "click" });
    m_button->do_action(0);
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
    settle();
    const Image expected = paste(m_start, leopard(), { k_picture.x, k_picture.y });
    const Image shown = m_session.capture(m_window, k_client);
    EXPECT_EQ(shown, expected) << "after the action: " << describe_difference(shown, expected);

    Size size;
    Rect extents;
    const Rect expected_extents = offset(k_picture, m_origin);
    const bool resized = at_spi::wait_until(
        [&] {
            size = m_image->image_size();
            extents = m_image->extents();
            return size == Size { 142, 128 } && extents == expected_extents;
        },
        Deadline(k_patience));
    EXPECT_TRUE(resized) << "the image's size is " << size << " and its extents " << extents << ", not 142 x 128 and "
                         << expected_extents;

    std::vector<std::string> threads;
    const bool one_thread = at_spi::wait_until(
        [&] { return (threads = threads_of(m_program.pid())).size() == 1; }, Deadline(k_patience));
    EXPECT_TRUE(one_thread) << "the idle program has the threads " << testing::PrintToString(threads);

    m_session.request_close(m_window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program.standard_error();
}

TEST_F(AccessibleTree, GivesExtentsRelativeToTheWindowAndToTheParent)
{
    const Rect client = m_session.geometry(m_window);
    const Rect image_bounds { 0, 0, 176, 154 };
    const struct {
        const char* what;
        const at_spi::Accessible& object;
        Rect in_window;
        Rect in_parent;
    } rows[] = {
        // The frame's parent is the application, which has no place: the
        // frame's place in it is its place on the screen.
        { "frame", *m_frame, { 0, 0, client.width, client.height }, client },
        { "button", *m_button, k_button, k_button },
        { "image", *m_image, image_bounds, image_bounds },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.object.extents(at_spi::Coordinates::window), row.in_window);
        EXPECT_EQ(row.object.extents(at_spi::Coordinates::parent), row.in_parent);
    }
}

// A client may send any number for a coordinate type. Those that are none are
// answered as ATK answers what it cannot tell (-1), by a program that goes on
// answering the rest.
TEST_F(AccessibleTree, AnswersCoordinateTypesThatAreNone)
{
    const Point inside_button { m_origin.x + k_button_centre.x, m_origin.y + k_button_centre.y };
    const std::vector<long> none { -1, -1 };
    const std::vector<long> no_box { -1, -1, -1, -1 };
    const struct {
        const at_spi::Accessible& object;
        const char* interface;
        const char* method;
        std::vector<int> numbers;
        std::vector<long> answer;
    } calls[] = {
        { *m_button, "org.a11y.atspi.Component", "GetExtents", {}, no_box },
        { *m_button, "org.a11y.atspi.Component", "GetPosition", {}, none },
        { *m_button, "org.a11y.atspi.Component", "Contains", { inside_button.x, inside_button.y }, { 0 } },
        { *m_frame, "org.a11y.atspi.Component", "GetAccessibleAtPoint", { inside_button.x, inside_button.y }, {} },
        { *m_image, "org.a11y.atspi.Image", "GetImagePosition", {}, none },
        // The picture's size, 0 x 0 before a load, is known in any coordinates.
        { *m_image, "org.a11y.atspi.Image", "GetImageExtents", {}, { -1, -1, 0, 0 } },
    };
    for (const unsigned type : { 3U, 99U, 0x80000000U, 0xFFFFFFFFU }) {
        for (const auto& call : calls) {
            SCOPED_TRACE(std::string(call.method) + " with coordinate type " + std::to_string(type));
            std::vector<long> answer;
            ASSERT_NO_THROW(answer = call.object.call_with_coordinates(call.interface, call.method, call.numbers, type))
                << "standard error:\n"
                << m_program.standard_error();
            EXPECT_EQ(answer, call.answer);
        }
    }
    EXPECT_EQ(m_button->extents(), offset(k_button, m_origin));
    EXPECT_TRUE(m_program.running());
}

// The log is made before the program starts, so that the program's bridge
// knows from the start that the frame's activations are listened for.
struct FrameEventsFirst {
    at_spi::EventLog m_events { { "window:activate", "window:deactivate" } };
};

class FrameEvents : public FrameEventsFirst, public AccessibleTree {};

TEST_F(FrameEvents, TellActivationAndDeactivationEachTimeTheyHappen)
{
    FocusGiver focus(m_server.display_name());
    const auto active_is = [&](bool active) {
        return at_spi::wait_until([&] { return m_frame->states().contains("active") == active; }, Deadline(k_patience));
    };
    focus.give_to(0);
    ASSERT_TRUE(active_is(false)) << "the frame stays active with no window focused";
    // Whatever the program told before its frame was inactive has come by now,
    // ahead of the answer that said so.
    m_events.clear();

    const auto wait_for_events = [&](std::size_t count) {
        return at_spi::wait_until([&] { return m_events.events().size() >= count; }, Deadline(k_patience));
    };
    focus.give_to(m_window);
    ASSERT_TRUE(active_is(true));
    EXPECT_TRUE(wait_for_events(1)) << "no event when the frame became active";
    // A change of place changes no state.
    const Rect moved = offset(m_session.geometry(m_window), { 8, 8 });
    m_session.move_resize(m_window, moved);
    ASSERT_TRUE(m_session.wait_for_geometry(m_window, moved, Deadline(k_patience)));
    EXPECT_TRUE(at_spi::wait_until([&] { return m_frame->extents() == moved; }, Deadline(k_patience)));
    focus.give_to(0);
    ASSERT_TRUE(active_is(false));
    EXPECT_TRUE(wait_for_events(2)) << "no event when the frame stopped being active";
    // Events come in the order told, so one told in between came before the last.
    std::vector<std::string> told;
    for (const at_spi::EventLog::Event& event : m_events.events()) {
        EXPECT_TRUE(event.source == *m_frame) << event.type << " from " << event.source;
        told.push_back(event.type);
    }
    EXPECT_EQ(told, (std::vector<std::string> { "window:activate", "window:deactivate" }));
}

// Whether the program comes onto the bus, by what the session says.
struct SwitchCase {
    Session session;
    bool exposed;
};

std::ostream& operator<<(std::ostream& out, const SwitchCase& row)
{
    return out << row.session;
}

class AccessibilitySwitch : public AccessibleProgram, public testing::WithParamInterface<SwitchCase> {
protected:
    AccessibilitySwitch()
        : AccessibleProgram(GetParam().session)
    {
    }
};

TEST_P(AccessibilitySwitch, DecidesWhetherTheProgramIsOnTheBus)
{
    const Session& session = GetParam().session;
    if (GetParam().exposed) {
        EXPECT_TRUE(at_spi::wait_for_application(m_program.pid(), Deadline(k_patience)))
            << "the program never came onto the desktop; its standard error:\n"
            << m_program.standard_error();
    } else {
        // Where the switch decides, nothing is asked, and the round trips of
        // the first paint and of a click are all there is to wait for.
        if (!session.switch_value) {
            ASSERT_NO_FATAL_FAILURE(wait_until_answered_and_read());
        }
        click_button();
        ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
        settle();
        EXPECT_FALSE(maps_mention(m_program.pid(), "libatk-bridge")) << "the bridge is loaded";
        EXPECT_FALSE(maps_mention(m_program.pid(), "libatk-1.0")) << "ATK is loaded";
        EXPECT_FALSE(at_spi::application_of(m_program.pid())) << "the program is on the desktop";
    }

    const std::vector<BusMessage> asked = questions();
    if (session.switch_value) {
        EXPECT_TRUE(asked.empty()) << "the program asked the launcher, though RESOURCE_ACCESSIBILITY decides";
    } else {
        EXPECT_FALSE(asked.empty()) << "the program never asked the launcher";
        for (const BusMessage& question : asked)
            EXPECT_TRUE(question.no_auto_start) << question.member << " would start the launcher if it were not running";
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, AccessibilitySwitch,
    testing::Values(SwitchCase { { "ScreenReaderOn", false, true, std::nullopt }, true },
        SwitchCase { { "ForcedOn", false, false, "1" }, true },
        SwitchCase { { "ForcedOffThoughEnabled", true, false, "0" }, false },
        SwitchCase { { "AllOff", false, false, std::nullopt }, false }),
    [](const testing::TestParamInfo<SwitchCase>& row) { return std::string(row.param.session.name); });

// The processor time the process has used so far, user and system.
Clock::duration processor_time(pid_t pid)
{
    const std::string stat = read_text(proc_of(pid) / "stat");
    // The command, in parentheses, may hold spaces; the fields after it are
    // counted from the state, the third, to utime and stime, the 14th and 15th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> field(13);
    for (std::string& value : field)
        fields >> value;
    if (!fields)
        throw std::runtime_error("cannot read " + (proc_of(pid) / "stat").string());
    const double ticks = std::stod(field[11]) + std::stod(field[12]);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ticks / static_cast<double>(sysconf(_SC_CLK_TCK))));
}

// With nothing to do, the program waits in the event loop, whatever it keeps
// open for accessibility: the session bus's connection while the answer is no,
// the bridge's own with GLib's sources served from FLTK's wait while it is yes.
// Something watched that is always ready (a socket watched for writing with
// nothing to write, a timeout of zero re-armed at every turn) would keep a core
// busy. The bound is no speed goal: an idle program uses nothing measurable in
// ticks of 10 ms, a busy one most of the interval even on a loaded machine.
class IdleProgram : public AccessibleProgram, public testing::WithParamInterface<Session> {
protected:
    IdleProgram()
        : AccessibleProgram(GetParam())
    {
    }
};

TEST_P(IdleProgram, UsesNextToNoProcessorTime)
{
    const bool on = GetParam().is_enabled || GetParam().screen_reader_enabled;
    if (on) {
        ASSERT_TRUE(at_spi::wait_for_application(m_program.pid(), Deadline(k_patience)))
            << "the program never came onto the desktop; its standard error:\n"
            << m_program.standard_error();
    } else {
        ASSERT_NO_FATAL_FAILURE(wait_until_answered_and_read());
    }
    ASSERT_NO_FATAL_FAILURE(settle());

    constexpr auto k_idle_for = 2s;
    const Clock::duration used_before = processor_time(m_program.pid());
    const Clock::time_point from = Clock::now();
    std::this_thread::sleep_for(k_idle_for);
    const Clock::duration used = processor_time(m_program.pid()) - used_before;
    const Clock::duration idle = Clock::now() - from;
    EXPECT_LT(used, idle / 20) << "the idle program used " << std::chrono::duration_cast<std::chrono::milliseconds>(used).count()
                               << " ms of processor time in " << std::chrono::duration_cast<std::chrono::milliseconds>(idle).count()
                               << " ms";
    EXPECT_EQ(m_program.standard_error(), "");
    EXPECT_TRUE(m_program.running());
}

INSTANTIATE_TEST_SUITE_P(Sessions, IdleProgram,
    testing::Values(Session { "ListeningWhileOff", false, false, std::nullopt },
        Session { "OnTheBus", false, true, std::nullopt }),
    [](const testing::TestParamInfo<Session>& row) { return std::string(row.param.name); });

// A screen reader started after the program: the program was told no, and
// comes onto the bus when the session's setting changes.
class ScreenReaderStartedLater : public AccessibleProgram {
protected:
    ScreenReaderStartedLater()
        : AccessibleProgram({ "off", false, false, std::nullopt })
    {
    }
};

TEST_F(ScreenReaderStartedLater, BringsTheProgramOntoTheBusAndItsButtonWorks)
{
    ASSERT_NO_FATAL_FAILURE(wait_until_answered_and_read());
    ASSERT_FALSE(at_spi::application_of(m_program.pid())) << "the program came onto the bus though the session said no";
    ASSERT_FALSE(maps_mention(m_program.pid(), "libatk-bridge")) << "the bridge is loaded though the session said no";

    g_bus->set_accessibility(false, true);
    FoundWindow found;
    ASSERT_NO_FATAL_FAILURE(find_window(m_program, found));
    EXPECT_EQ(found.controls[0].name(), "Загрузить");
    found.controls[0].do_action(0);
    ASSERT_NO_FATAL_FAILURE(expect_picture_shown());
}

// The program on a session bus of the test's own, where the test plays the
// launcher: it owns org.a11y.Bus from the start, says accessibility is off,
// and gives the private session's accessibility bus as the address.
struct StandInFirst {
    StandInFirst()
    {
        m_launcher.take_name();
    }

    StandInLauncher m_launcher { g_bus->accessibility_bus_address() };
};

class StandInSession : public StandInFirst, public ProgramOnXvfb {
protected:
    StandInSession()
        : ProgramOnXvfb(RESOURCE_PROGRAM,
            { "DBUS_SESSION_BUS_ADDRESS=" + m_launcher.address(), "AT_SPI_BUS_ADDRESS", "RESOURCE_ACCESSIBILITY", "NO_AT_BRIDGE" }, "",
            k_unscaled)
    {
    }

    // The program's first question, answered no; the name it asked from.
    std::string first_question()
    {
        EXPECT_TRUE(m_launcher.wait_for_status_questions(1, Deadline(k_patience))) << "the program never asked the launcher";
        const std::vector<std::string> asked = m_launcher.status_questions();
        return asked.empty() ? std::string() : asked.front();
    }

    // The launcher ends and starts again; the program, told of it, asks again.
    void restart_launcher()
    {
        m_launcher.drop_name();
        m_launcher.take_name();
    }
};

TEST_F(StandInSession, OnlyTheLaunchersOwnSignalsTurnAccessibilityOn)
{
    const std::string program = first_question();
    ASSERT_FALSE(program.empty());
    // Any client may send a signal to all, or to one client, that looks like the launcher's.
    m_launcher.send_status_change_from_another("");
    m_launcher.send_status_change_from_another(program);
    // Word of the launcher's restart reaches the program after those signals;
    // its question after that shows it read them and listens still.
    restart_launcher();
    EXPECT_TRUE(m_launcher.wait_for_status_questions(2, Deadline(k_patience)))
        << "the program stopped listening after another client's signal";
    EXPECT_EQ(m_launcher.address_questions(), std::vector<std::string> {}) << "the program turned accessibility on";
    EXPECT_FALSE(at_spi::application_of(m_program.pid())) << "the program is on the desktop";
}

TEST_F(StandInSession, ALauncherStartedAfterTheQuestionIsAskedAgainAndItsAnswerTaken)
{
    ASSERT_FALSE(first_question().empty());
    m_launcher.drop_name();
    m_launcher.set_enabled(true);
    m_launcher.take_name();
    ASSERT_TRUE(m_launcher.wait_for_status_questions(2, Deadline(k_patience)))
        << "the program did not ask again when the launcher started";
    EXPECT_TRUE(at_spi::wait_for_application(m_program.pid(), Deadline(k_patience)))
        << "the program never came onto the desktop; its standard error:\n"
        << m_program.standard_error();
    EXPECT_EQ(m_launcher.address_questions().size(), 1u) << "the accessibility bus's address, asked of the launcher";
}

// Where the accessibility bus is known beforehand, from the environment or the
// root window as the bridge would find it, the program asks no one: where
// there is a session bus, it never accepts.
struct KnownBusCase {
    const char* name;
    bool in_environment; // AT_SPI_BUS_ADDRESS; otherwise the root window's AT_SPI_BUS
    bool forced_on;      // RESOURCE_ACCESSIBILITY=1; otherwise there is no session bus at all
};

std::ostream& operator<<(std::ostream& out, const KnownBusCase& row)
{
    return out << row.name;
}

struct KnownBusFirst {
    FakeBus m_hung_bus;
    std::string m_accessibility_bus = g_bus->accessibility_bus_address();
};

class KnownAccessibilityBus : public KnownBusFirst, public ProgramOnXvfb, public testing::WithParamInterface<KnownBusCase> {
protected:
    KnownAccessibilityBus()
        : ProgramOnXvfb(RESOURCE_PROGRAM, environment(), "", k_unscaled, root_texts())
    {
    }

    std::vector<std::string> environment() const
    {
        const KnownBusCase& row = GetParam();
        std::vector<std::string> changes { "NO_AT_BRIDGE", "XDG_RUNTIME_DIR",
            row.in_environment ? "AT_SPI_BUS_ADDRESS=" + m_accessibility_bus : "AT_SPI_BUS_ADDRESS" };
        if (row.forced_on) {
            changes.insert(changes.end(), { "RESOURCE_ACCESSIBILITY=1", "DBUS_SESSION_BUS_ADDRESS=" + m_hung_bus.address() });
        } else {
            changes.insert(changes.end(), { "RESOURCE_ACCESSIBILITY", "DBUS_SESSION_BUS_ADDRESS" });
        }
        return changes;
    }

    std::vector<std::pair<std::string, std::string>> root_texts() const
    {
        if (GetParam().in_environment)
            return {};
        return { { "AT_SPI_BUS", m_accessibility_bus } };
    }
};

TEST_P(KnownAccessibilityBus, IsUsedWithoutAskingTheSessionBus)
{
    EXPECT_TRUE(at_spi::wait_for_application(m_program.pid(), Deadline(k_patience)))
        << "the program never came onto the desktop; its standard error:\n"
        << m_program.standard_error();
    EXPECT_EQ(m_program.standard_error().find("cannot be reached"), std::string::npos) << m_program.standard_error();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Places, KnownAccessibilityBus,
    testing::Values(KnownBusCase { "InTheEnvironment", true, true }, KnownBusCase { "OnTheRootWindow", false, true },
        KnownBusCase { "OnTheRootWindowWithNoSessionBus", false, false }),
    [](const testing::TestParamInfo<KnownBusCase>& row) { return std::string(row.param.name); });

// The click action runs the handler through the application's dispatch, as a
// mouse click does: the error it raises reaches the error dialog. The handler
// runs after the bus's request is done with, so the program still answers
// assistive tools while the dialog shows.
class ErrorInTheClickAction : public SessionFirst, public ProgramOnXvfb {
protected:
    ErrorInTheClickAction()
        : SessionFirst(forced_on())
        , ProgramOnXvfb(RESOURCE_ERROR_FIXTURE, environment_of(forced_on()), "", k_unscaled)
    {
    }

    static Session forced_on() { return { "forced on", false, false, "1" }; }
};

TEST_F(ErrorInTheClickAction, ReachesTheErrorDialogAfterWhichTheProgramGoesOn)
{
    FoundWindow found;
    ASSERT_NO_FATAL_FAILURE(find_window(m_program, found));
    found.controls[0].do_action(0);

    const auto dialog = m_session.wait_for_window([&](WindowId w) { return w != m_window && owned_by_program(w); }, Deadline(k_patience));
    ASSERT_TRUE(dialog) << "no dialog appeared after the click action; standard error:\n"
                        << m_program.standard_error();
    EXPECT_EQ(m_session.transient_for(*dialog), m_window) << "the dialog does not belong to the main window";
    EXPECT_EQ(m_session.title(*dialog), "Resource");
    EXPECT_EQ(found.frame->name(), "Resource") << "the program does not answer while its dialog shows";
    EXPECT_EQ(found.frame->children().size(), 2u) << "the program does not answer while its dialog shows";

    // The dialog for an error the program survives: its first choice goes on.
    const Rect area = m_session.geometry(*dialog);
    m_session.move_pointer(*dialog, { area.width / 2, area.height / 2 });
    m_session.press_keys({ "Return" });
    ASSERT_TRUE(m_session.wait_until_gone(*dialog, Deadline(k_patience))) << "going on did not close the dialog";
    settle();
    ASSERT_TRUE(m_program.running()) << "the program ended when told to go on: " << m_program.standard_error();
    EXPECT_EQ(found.frame->children().size(), 2u);

    m_session.request_close(m_window);
    const auto status = m_program.wait_for_exit(Deadline(k_patience));
    ASSERT_TRUE(status) << "the program still runs after being asked to close";
    EXPECT_EQ(*status, ExitStatus::with_code(0)) << m_program.standard_error();
}

// The harness itself: the desktop libatspi sees is the private session's,
// served by the registry started for it, and holds no application while no
// program runs.
TEST(PrivateSessionDesktop, IsServedByTheSessionsOwnRegistryAndHoldsNoApplication)
{
    const at_spi::Accessible desktop = at_spi::Accessible::desktop();
    EXPECT_EQ(desktop.role(), at_spi::Role::desktop_frame);
    const pid_t registry = desktop.process_id();
    const std::vector<SessionBus::Process> started = g_bus->processes();
    EXPECT_TRUE(std::any_of(started.begin(), started.end(), [&](const SessionBus::Process& p) { return p.pid == registry; }))
        << "the desktop is served by process " << registry << ", which the private session did not start";
    std::size_t applications = 0;
    EXPECT_TRUE(at_spi::wait_until([&] { return (applications = desktop.children().size()) == 0; }, Deadline(k_patience)))
        << applications << " applications on the desktop";
}

}
}
