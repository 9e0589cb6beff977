#include "at_spi.h"

#include <memory>
#include <stdexcept>

#include <atspi/atspi.h>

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
    const std::string message = error ? error->message : "no reason given";
    g_clear_error(&error);
    throw std::runtime_error("AT-SPI " + what + ": " + message);
}

void check(const std::string& what, GError* error)
{
    if (error)
        throw_gerror(what, error);
}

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
    const GPointer<gchar> owned(text);
    check(what, error);
    if (!text)
        throw std::runtime_error("AT-SPI " + what + ": no answer");
    return text;
}

// Handles whatever the bus has sent, then waits for more, or for a short
// while when nothing comes.
void take_in_events()
{
    bool expired = false;
    const guint timer = g_timeout_add(
        k_pause_ms, [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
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
    if (atspi_init() > 1)
        throw std::runtime_error("libatspi found no accessibility bus through the session bus");
    atspi_set_timeout(k_call_timeout_ms, k_call_timeout_ms);
}

void disconnect()
{
    if (atspi_is_initialized())
        atspi_exit();
}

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
    atspi_accessible_clear_cache(m_object);
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(m_object, &error);
    check("child count", error);
    std::vector<Accessible> children;
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(m_object, i, &error);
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

std::string Accessible::role() const
{
    atspi_accessible_clear_cache(m_object);
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(m_object, &error);
    check("role", error);
    return take_string("role name", atspi_role_get_name(role), nullptr);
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

Rect Accessible::extents() const
{
    const GObjectPointer<AtspiComponent> component(atspi_accessible_get_component_iface(m_object));
    if (!component)
        throw std::runtime_error("AT-SPI extents: the object has no Component interface");
    GError* error = nullptr;
    const GPointer<AtspiRect> rect(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error));
    check("extents", error);
    return { rect->x, rect->y, rect->width, rect->height };
}

std::vector<std::string> Accessible::action_names() const
{
    const GObjectPointer<AtspiAction> action(atspi_accessible_get_action_iface(m_object));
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

std::ostream& operator<<(std::ostream& out, const Accessible& accessible)
{
    try {
        return out << accessible.role() << " \"" << accessible.name() << "\" (" << accessible.accessible_id() << ")";
    } catch (const std::exception& error) {
        return out << "(" << error.what() << ")";
    }
}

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
    wait_until([&] { return (found = application_of(pid)).has_value(); }, deadline);
    return found;
}

}
