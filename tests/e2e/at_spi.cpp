/*
 * Wraps libatspi and raw D-Bus for the tests. connect initialises the library once, and desktop
 * and EventLog call it themselves. Accessible holds one counted reference to an AtspiAccessible,
 * and every failure surfaces as std::runtime_error. Several queries clear libatspi's cache first
 * so the answer reflects the application now. wait_until and EventLog::clear drive the default
 * GLib main context, which is where EventLog::on_event appends what the listener receives.
 */
#include "at_spi.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include <atspi/atspi.h>

#include "gdbus.h"

namespace e2e::at_spi {

namespace {

// libatspi waits this long for an application's answer. Its default (under a
// second) is too short for a program built with the sanitizers.
constexpr int k_call_timeout_ms = 10'000;
// The longest pause between two looks of a wait, when nothing arrives sooner.
constexpr guint k_pause_ms = 10;

// Frees the error and throws its message.
[[noreturn]] void throw_gerror(const std::string& what, GError* error)
{
    gdbus::throw_error("AT-SPI " + what, error);
}

// Does nothing when error is null; otherwise the error is freed and thrown.
void check(const std::string& what, GError* error)
{
    if (error)
        throw_gerror(what, error);
}

// These deleters let unique_ptr free strings and drop GObject references on every exit, including
// throws.
struct GFreeDeleter {
    void operator()(void* data) const { g_free(data); }
};
template<typename T>
using GPointer = std::unique_ptr<T, GFreeDeleter>;

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template<typename T>
using GObjectPointer = std::unique_ptr<T, ObjectUnref>;

// A string libatspi returns (owned by the caller), or the error it reports.
std::string take_string(const std::string& what, gchar* text, GError* error)
{
    // Takes ownership before check so the string is freed even when check throws.
    const GPointer<gchar> owned(text);
    check(what, error);
    // A null string without an error still counts as a failure.
    if (!text)
        throw std::runtime_error("AT-SPI " + what + ": no answer");
    return text;
}

// Handles whatever the bus has sent, then waits for more, or for a short
// while when nothing comes.
void take_in_events()
{
    // The timer writes to this stack flag. It therefore must not outlive the function, so it is
    // removed below unless it already fired and removed itself by returning G_SOURCE_REMOVE.
    bool expired = false;
    const guint timer = g_timeout_add(
        k_pause_ms, [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    // Blocks until one source dispatches, at the latest the 10 ms timer. The loop after it then
    // drains everything still pending without blocking.
    g_main_context_iteration(nullptr, TRUE);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!expired)
        g_source_remove(timer);
}

}

void connect()
{
    if (atspi_is_initialized())
        return;
    // atspi_init returns 0 on success and 1 when already initialised, so only larger values are
    // failures.
    if (atspi_init() > 1)
        throw std::runtime_error("libatspi found no accessibility bus through the session bus");
    // Sets both the ordinary and the start-up timeout.
    atspi_set_timeout(k_call_timeout_ms, k_call_timeout_ms);
}

// Guarded, so calling it twice or without connect does nothing.
void disconnect()
{
    if (atspi_is_initialized())
        atspi_exit();
}

// The predicate is tried before the deadline, so a condition that already holds returns true even
// if the deadline has passed. Each miss pumps events for about k_pause_ms.
bool wait_until(const std::function<bool()>& holds, const Deadline& deadline)
{
    for (;;) {
        if (holds())
            return true;
        if (deadline.passed())
            return false;
        take_in_events();
    }
}

// Adopts one reference. Throwing on null guarantees m_object is never null, which the destructor
// and every query rely on.
Accessible::Accessible(AtspiAccessible* adopted)
    : m_object(adopted)
{
    if (!m_object)
        throw std::runtime_error("AT-SPI returned no object");
}

Accessible::Accessible(const Accessible& other)
    : m_object(static_cast<AtspiAccessible*>(g_object_ref(other.m_object)))
{
}

Accessible& Accessible::operator=(const Accessible& other)
{
    // The new reference is taken before the old one is dropped, so two wrappers of the same object
    // never see its count reach zero in between.
    if (this != &other) {
        g_object_ref(other.m_object);
        g_object_unref(m_object);
        m_object = other.m_object;
    }
    return *this;
}

Accessible::~Accessible()
{
    g_object_unref(m_object);
}

Accessible Accessible::desktop()
{
    connect();
    return Accessible(atspi_get_desktop(0));
}

std::vector<Accessible> Accessible::children() const
{
    // The child list changes as windows come and go, so libatspi's cached count is discarded
    // first.
    atspi_accessible_clear_cache(m_object);
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(m_object, &error);
    check("child count", error);
    std::vector<Accessible> children;
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(m_object, i, &error);
        // check throws on any error, so error is null again before the next call reuses it.
        check("child " + std::to_string(i), error);
        children.push_back(Accessible(child));
    }
    return children;
}

std::string Accessible::name() const
{
    atspi_accessible_clear_cache(m_object);
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(m_object, &error);
    return take_string("name", name, error);
}

// These keep Role's values equal to AtspiRole, so the casts in role() and operator<< keep their
// meaning.
static_assert(static_cast<int>(Role::desktop_frame) == ATSPI_ROLE_DESKTOP_FRAME);
static_assert(static_cast<int>(Role::frame) == ATSPI_ROLE_FRAME);
static_assert(static_cast<int>(Role::image) == ATSPI_ROLE_IMAGE);
static_assert(static_cast<int>(Role::push_button) == ATSPI_ROLE_PUSH_BUTTON);
static_assert(static_cast<int>(Role::application) == ATSPI_ROLE_APPLICATION);

std::ostream& operator<<(std::ostream& out, Role role)
{
    const int number = static_cast<int>(role);
    const GPointer<gchar> name(atspi_role_get_name(static_cast<AtspiRole>(number)));
    // Prints the library's name followed by the number, or "unnamed role" when the library has no
    // name.
    return out << (name ? name.get() : "unnamed role") << " (" << number << ")";
}

Role Accessible::role() const
{
    atspi_accessible_clear_cache(m_object);
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(m_object, &error);
    check("role", error);
    return static_cast<Role>(role);
}

std::string Accessible::accessible_id() const
{
    GError* error = nullptr;
    gchar* id = atspi_accessible_get_accessible_id(m_object, &error);
    return take_string("accessible id", id, error);
}

std::string Accessible::toolkit_name() const
{
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_toolkit_name(m_object, &error);
    return take_string("toolkit name", name, error);
}

pid_t Accessible::process_id() const
{
    GError* error = nullptr;
    const guint pid = atspi_accessible_get_process_id(m_object, &error);
    check("process id", error);
    return static_cast<pid_t>(pid);
}

std::set<std::string> Accessible::states() const
{
    atspi_accessible_clear_cache(m_object);
    const GObjectPointer<AtspiStateSet> set(atspi_accessible_get_state_set(m_object));
    if (!set)
        throw std::runtime_error("AT-SPI state set: no answer");
    GArray* states = atspi_state_set_get_states(set.get());
    // The enum class maps each state number to its nickname. A number it does not know, such as
    // 42, becomes "state 42".
    const auto type = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
    std::set<std::string> names;
    for (guint i = 0; i < states->len; ++i) {
        const GEnumValue* value = g_enum_get_value(type, g_array_index(states, gint, i));
        names.insert(value ? value->value_nick : "state " + std::to_string(g_array_index(states, gint, i)));
    }
    g_type_class_unref(type);
    g_array_free(states, TRUE);
    return names;
}

Rect Accessible::extents(Coordinates coordinates) const
{
    const GObjectPointer<AtspiComponent> component(atspi_accessible_get_component_iface(m_object));
    if (!component)
        throw std::runtime_error("AT-SPI extents: the object has no Component interface");
    GError* error = nullptr;
    // Any value other than window or parent selects screen coordinates.
    const AtspiCoordType type = coordinates == Coordinates::window ? ATSPI_COORD_TYPE_WINDOW
        : coordinates == Coordinates::parent                       ? ATSPI_COORD_TYPE_PARENT
                                                                   : ATSPI_COORD_TYPE_SCREEN;
    const GPointer<AtspiRect> rect(atspi_component_get_extents(component.get(), type, &error));
    check("extents", error);
    return { rect->x, rect->y, rect->width, rect->height };
}

namespace {

// The integers and booleans in what the iterator points at, structs and arrays opened.
void collect_numbers(DBusMessageIter& values, std::vector<long>& numbers)
{
    // Walks the reply depth-first, opening structs, arrays and variants, and keeps only int32 and
    // boolean values, with booleans as 0 or 1. For example, a reply (i, (ii), s, b) yields four
    // numbers and skips the string.
    for (int type = 0; (type = dbus_message_iter_get_arg_type(&values)) != DBUS_TYPE_INVALID; dbus_message_iter_next(&values)) {
        if (type == DBUS_TYPE_INT32) {
            dbus_int32_t value = 0;
            dbus_message_iter_get_basic(&values, &value);
            numbers.push_back(value);
        } else if (type == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t value = 0;
            dbus_message_iter_get_basic(&values, &value);
            numbers.push_back(value);
        } else if (type == DBUS_TYPE_STRUCT || type == DBUS_TYPE_ARRAY || type == DBUS_TYPE_VARIANT) {
            DBusMessageIter inner;
            dbus_message_iter_recurse(&values, &inner);
            collect_numbers(inner, numbers);
        }
    }
}

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

}

// Bypasses libatspi's wrappers and sends a raw method call to the object's path on its
// application's own connection. The numbers go as int32 and the coordinate type goes last as
// uint32, so numbers {10, 20} give the signature "iiu".
std::vector<long> Accessible::call_with_coordinates(const std::string& interface, const std::string& method,
    const std::vector<int>& numbers, unsigned coordinate_type) const
{
    const AtspiObject* object = ATSPI_OBJECT(m_object);
    if (!object->app || !object->app->bus || !object->app->bus_name)
        throw std::runtime_error("AT-SPI " + method + ": the object belongs to no application on the bus");
    const Message call(dbus_message_new_method_call(object->app->bus_name, object->path, interface.c_str(), method.c_str()));
    DBusMessageIter arguments;
    dbus_message_iter_init_append(call.get(), &arguments);
    for (const int number : numbers) {
        const dbus_int32_t value = number;
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_INT32, &value);
    }
    const dbus_uint32_t type = coordinate_type;
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UINT32, &type);
    DBusError error;
    dbus_error_init(&error);
    const Message reply(dbus_connection_send_with_reply_and_block(object->app->bus, call.get(), k_call_timeout_ms, &error));
    if (!reply) {
        // The message is copied before dbus_error_free releases it.
        const std::string why = error.message ? error.message : "no answer";
        dbus_error_free(&error);
        throw std::runtime_error("AT-SPI " + interface + "." + method + ": " + why);
    }
    std::vector<long> answer;
    DBusMessageIter values;
    // A reply with no arguments yields an empty vector.
    if (dbus_message_iter_init(reply.get(), &values))
        collect_numbers(values, answer);
    return answer;
}

std::vector<std::string> Accessible::action_names() const
{
    const GObjectPointer<AtspiAction> action(atspi_accessible_get_action_iface(m_object));
    // An object without an Action interface has no actions, not an error, unlike do_action.
    if (!action)
        return {};
    GError* error = nullptr;
    const gint count = atspi_action_get_n_actions(action.get(), &error);
    check("action count", error);
    std::vector<std::string> names;
    for (gint i = 0; i < count; ++i) {
        gchar* name = atspi_action_get_action_name(action.get(), i, &error);
        names.push_back(take_string("action name " + std::to_string(i), name, error));
    }
    return names;
}

void Accessible::do_action(int index) const
{
    const GObjectPointer<AtspiAction> action(atspi_accessible_get_action_iface(m_object));
    if (!action)
        throw std::runtime_error("AT-SPI do action: the object has no Action interface");
    GError* error = nullptr;
    const gboolean done = atspi_action_do_action(action.get(), index, &error);
    check("do action " + std::to_string(index), error);
    // A false result with no error means the application declined the action.
    if (!done)
        throw std::runtime_error("AT-SPI do action " + std::to_string(index) + ": the application refused");
}

Size Accessible::image_size() const
{
    const GObjectPointer<AtspiImage> image(atspi_accessible_get_image_iface(m_object));
    if (!image)
        throw std::runtime_error("AT-SPI image size: the object has no Image interface");
    GError* error = nullptr;
    const GPointer<AtspiPoint> size(atspi_image_get_image_size(image.get(), &error));
    check("image size", error);
    // The point's x and y carry the image's width and height.
    return { size->x, size->y };
}

std::string Accessible::image_description() const
{
    const GObjectPointer<AtspiImage> image(atspi_accessible_get_image_iface(m_object));
    if (!image)
        throw std::runtime_error("AT-SPI image description: the object has no Image interface");
    GError* error = nullptr;
    gchar* description = atspi_image_get_image_description(image.get(), &error);
    return take_string("image description", description, error);
}

// Compares identity on the bus, meaning the owning bus name and the object path, not the wrapper
// pointers. A missing name or path compares as empty.
bool Accessible::operator==(const Accessible& other) const
{
    const AtspiObject* mine = ATSPI_OBJECT(m_object);
    const AtspiObject* theirs = ATSPI_OBJECT(other.m_object);
    const auto name_of = [](const AtspiObject* object) { return std::string(object->app && object->app->bus_name ? object->app->bus_name : ""); };
    return name_of(mine) == name_of(theirs) && std::string(mine->path ? mine->path : "") == (theirs->path ? theirs->path : "");
}

EventLog::EventLog(std::vector<std::string> types)
    : m_types(std::move(types))
    , m_listener(atspi_event_listener_new(on_event, this, nullptr))
{
    connect();
    for (const std::string& type : m_types) {
        GError* error = nullptr;
        // A failed registration unrefs the listener before throwing, because the destructor does
        // not run for an object whose constructor threw.
        if (!atspi_event_listener_register(m_listener, type.c_str(), &error)) {
            g_object_unref(m_listener);
            throw_gerror("listening for " + type, error);
        }
    }
}

EventLog::~EventLog()
{
    for (const std::string& type : m_types)
        atspi_event_listener_deregister(m_listener, type.c_str(), nullptr);
    g_object_unref(m_listener);
}

void EventLog::clear()
{
    // Delivers events already queued so they are discarded with the rest instead of appearing
    // after the clear.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    m_events.clear();
}

// Runs during main-context iteration. It takes its own reference on the source because the event
// is freed right after. Events with no source are dropped, but they are still freed.
void EventLog::on_event(AtspiEvent* event, void* data)
{
    auto& log = *static_cast<EventLog*>(data);
    if (event->source)
        log.m_events.push_back({ event->type ? event->type : "", Accessible(static_cast<AtspiAccessible*>(g_object_ref(event->source))) });
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

std::ostream& operator<<(std::ostream& out, const Accessible& accessible)
{
    // Catches errors so that printing an object that has gone away, as inside a failure message,
    // shows the error text instead of throwing.
    try {
        return out << accessible.role() << " \"" << accessible.name() << "\" (" << accessible.accessible_id() << ")";
    } catch (const std::exception& error) {
        return out << "(" << error.what() << ")";
    }
}

// Returns the first desktop child whose process id equals pid, or nullopt when none does.
std::optional<Accessible> application_of(pid_t pid)
{
    for (const Accessible& application : Accessible::desktop().children()) {
        try {
            if (application.process_id() == pid)
                return application;
        } catch (const std::runtime_error&) {
            // An application that left between the listing and the question.
        }
    }
    return std::nullopt;
}

std::optional<Accessible> wait_for_application(pid_t pid, const Deadline& deadline)
{
    std::optional<Accessible> found;
    // found is reassigned on every try, so it is nullopt when the deadline passes. That makes
    // wait_until's own result unneeded.
    wait_until([&] { return (found = application_of(pid)).has_value(); }, deadline);
    return found;
}

}
