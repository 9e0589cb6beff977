/*
 * Registers GObject types that present the backend's Accessible objects to ATK, and fills in their
 * methods. Each instance carries a raw Accessible pointer and the Objects keeper, and every
 * callback reads that pointer first. Once detach_object nulls the pointer, the callbacks answer
 * with empty values, -1 or defunct. Children and parents are looked up through
 * Objects::object_for, so one AtkObject stands for each accessible. The types are registered on
 * the first make_object: a base type holds the child, index and state methods, and one subtype per
 * role adds Component with Window, Action or Image.
 */
#include "accessible_object.h"

#include <algorithm>
#include <array>
#include <bit>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

namespace fltk::accessibility {

namespace {

// NOLINTBEGIN(cppcoreguidelines-pro-type-cstyle-cast,cppcoreguidelines-pro-type-reinterpret-cast,cppcoreguidelines-pro-bounds-pointer-arithmetic): GObject's casts and layouts

// Every type shares the instance: what an object stands for.
struct Instance {
    // Must come first: GObject's casts treat a pointer to the instance as a pointer to the
    // AtkObject, and accessible_of casts the other way.
    AtkObject parent;
    // Null after detach_object; every callback checks it before use.
    Accessible* accessible;
    // The keeper passed to make_object; ref_child maps children to their ATK objects through it.
    Objects* objects;
};

struct Class {
    AtkObjectClass parent;
};

// Set in class_init, so that ref_state_set can start from the states ATK's own class gives.
AtkObjectClass* g_parent_class = nullptr;

// Also serves the interface callbacks, because their AtkComponent, AtkAction and AtkImage
// arguments point at this same instance.
Accessible* accessible_of(gpointer object)
{
    return static_cast<Instance*>(object)->accessible;
}

gint n_children(AtkObject* object)
{
    const Accessible* accessible = accessible_of(object);
    return accessible ? static_cast<gint>(accessible->contents().size()) : 0;
}

AtkObject* ref_child(AtkObject* object, gint index)
{
    Accessible* accessible = accessible_of(object);
    if (!accessible || index < 0)
        return nullptr;
    // contents() is asked afresh on each call, so an index refers to the children as they are now,
    // not as the bridge last told them.
    const std::vector<Accessible*> contents = accessible->contents();
    if (static_cast<std::size_t>(index) >= contents.size())
        return nullptr;
    // ATK's ref_ methods hand out a new reference, while object_for keeps its own, so one
    // reference is added here.
    return ATK_OBJECT(g_object_ref(static_cast<Instance*>(static_cast<void*>(object))->objects->object_for(*contents[static_cast<std::size_t>(index)])));
}

gint index_in_parent(AtkObject* object)
{
    const Accessible* accessible = accessible_of(object);
    const Accessible* container = accessible ? accessible->container() : nullptr;
    if (!container)
        return -1;
    const std::vector<Accessible*> siblings = container->contents();
    // Also -1 when the container no longer lists this accessible.
    const auto found = std::ranges::find(siblings, accessible);
    return found == siblings.end() ? -1 : static_cast<gint>(found - siblings.begin());
}

AtkStateSet* ref_state_set(AtkObject* object)
{
    AtkStateSet* set = g_parent_class->ref_state_set(object);
    const Accessible* accessible = accessible_of(object);
    if (!accessible) {
        // A detached object answers with the parent class's states plus DEFUNCT and nothing from
        // the backend.
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    const unsigned states = accessible->states();
    // k_enabled appears twice in k_atk_states, so an enabled accessible gets both ENABLED and
    // SENSITIVE.
    for (const auto& [bit, state] : k_atk_states)
        if ((states & bit) != 0)
            atk_state_set_add_state(set, state);
    return set;
}

void class_init(gpointer klass, gpointer)
{
    // Only the base type is given this initialiser; the frame, button and image types inherit
    // these methods from it.
    g_parent_class = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    auto* atk_class = ATK_OBJECT_CLASS(klass);
    atk_class->get_n_children = n_children;
    atk_class->ref_child = ref_child;
    atk_class->get_index_in_parent = index_in_parent;
    atk_class->ref_state_set = ref_state_set;
}

// Component: the accessible's extents, in the coordinates asked for.
Box relative_to(Box box, const Accessible* origin)
{
    // A null origin leaves the box in screen coordinates. For example, a box at (120, 80) inside
    // an origin at (100, 50) becomes (20, 30).
    if (origin) {
        const Box from = origin->extents();
        box.x -= from.x;
        box.y -= from.y;
    }
    return box;
}

const Accessible* top_level(const Accessible* accessible)
{
    // Climbs until the next container is the application, or until there is no container, giving
    // the frame just below the application. An accessible without a container is its own top
    // level.
    while (accessible && accessible->container() && accessible->container()->role() != Role::application)
        accessible = accessible->container();
    return accessible;
}

// A client's coordinate type, as the integer it sent: the bridge passes on
// whatever number came over the bus, and no other value of the enumeration may
// be read as one.
using CoordinateType = std::underlying_type_t<AtkCoordType>;

constexpr CoordinateType value_of(AtkCoordType known) noexcept
{
    // Clients' values are compared as integers, so an unknown number never has to be held as an
    // AtkCoordType.
    return static_cast<CoordinateType>(known);
}

// Nothing for a type ATK does not have.
std::optional<Box> in_coordinates(Box box, const Accessible& accessible, CoordinateType coordinates)
{
    if (coordinates == value_of(ATK_XY_SCREEN))
        return box;
    if (coordinates == value_of(ATK_XY_WINDOW))
        return relative_to(box, top_level(&accessible));
    if (coordinates == value_of(ATK_XY_PARENT))
        return relative_to(box, accessible.container());
    return std::nullopt;
}

// ATK's answer for extents that cannot be had.
constexpr Box k_no_box { -1, -1, -1, -1 };

void get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coordinates)
{
    const Accessible* accessible = accessible_of(component);
    // bit_cast reads the client's value as an integer. A detached object gives all zeros; an
    // unknown coordinate type gives k_no_box's -1s.
    const Box box = accessible ? in_coordinates(accessible->extents(), *accessible, std::bit_cast<CoordinateType>(coordinates)).value_or(k_no_box)
                               : Box {};
    if (x)
        *x = box.x;
    if (y)
        *y = box.y;
    if (width)
        *width = box.width;
    if (height)
        *height = box.height;
}

gboolean grab_focus(AtkComponent* component)
{
    Accessible* accessible = accessible_of(component);
    return accessible && accessible->grab_focus() ? TRUE : FALSE;
}

void component_init(gpointer iface, gpointer)
{
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = get_extents;
    component->grab_focus = grab_focus;
}

// Action: a button's one, "click".
constexpr const char* k_click = "click";

// Only the button type has this interface, and it offers exactly one action, at index 0.
gint n_actions(AtkAction*)
{
    return 1;
}

gboolean do_action(AtkAction* action, gint index)
{
    Accessible* accessible = accessible_of(action);
    // Any index other than 0 fails. Success is whatever press() reports, and press() does its work
    // after this returns.
    return index == 0 && accessible && accessible->press() ? TRUE : FALSE;
}

const gchar* action_name(AtkAction*, gint index)
{
    return index == 0 ? k_click : nullptr;
}

void action_init(gpointer iface, gpointer)
{
    auto* action = static_cast<AtkActionIface*>(iface);
    action->get_n_actions = n_actions;
    action->do_action = do_action;
    action->get_name = action_name;
    // The localized name is the same untranslated "click".
    action->get_localized_name = action_name;
}

// Image: where the picture is drawn, and its size; empty before there is one.
void image_position(AtkImage* image, gint* x, gint* y, AtkCoordType coordinates)
{
    const Accessible* accessible = accessible_of(image);
    // Placed by the same coordinate rules as the extents, but from picture() rather than
    // extents().
    const Box box = accessible ? in_coordinates(accessible->picture(), *accessible, std::bit_cast<CoordinateType>(coordinates)).value_or(k_no_box)
                               : Box {};
    if (x)
        *x = box.x;
    if (y)
        *y = box.y;
}

void image_size(AtkImage* image, gint* width, gint* height)
{
    const Accessible* accessible = accessible_of(image);
    // The size ignores coordinates; a detached object, or one without a picture yet, reports 0 by
    // 0.
    const Box box = accessible ? accessible->picture() : Box {};
    if (width)
        *width = box.width;
    if (height)
        *height = box.height;
}

const gchar* image_description(AtkImage*)
{
    // A string literal, which lives as long as the program; there is no description to give.
    return "";
}

void image_init(gpointer iface, gpointer)
{
    auto* image = static_cast<AtkImageIface*>(iface);
    image->get_image_position = image_position;
    image->get_image_size = image_size;
    image->get_image_description = image_description;
}

struct Interface {
    GType (*type)();
    GInterfaceInitFunc init;
};

GType register_type(const char* name, GType parent, GClassInitFunc init, std::initializer_list<Interface> interfaces)
{
    GTypeInfo info {};
    // Every type uses Class and Instance, because no subtype adds fields of its own.
    info.class_size = sizeof(Class);
    info.class_init = init;
    info.instance_size = sizeof(Instance);
    const GType type = g_type_register_static(parent, name, &info, GTypeFlags {});
    for (const Interface& interface : interfaces) {
        GInterfaceInfo interface_info {};
        // A null init adds the interface with no methods set, as for the frame's Window, which is
        // used here only for its role.
        interface_info.interface_init = interface.init;
        g_type_add_interface_static(type, interface.type(), &interface_info);
    }
    return type;
}

// Registered once, on first use; GObject keeps them for the process.
struct Types {
    // Declared first because the other types name it as their parent, and members are initialised
    // in declaration order.
    GType plain = register_type("ResourceAccessible", ATK_TYPE_OBJECT, class_init, {});
    GType frame = register_type("ResourceFrame", plain, nullptr, { { atk_component_get_type, component_init }, { atk_window_get_type, nullptr } });
    GType button = register_type("ResourceButton", plain, nullptr, { { atk_component_get_type, component_init }, { atk_action_get_type, action_init } });
    GType image = register_type("ResourceImage", plain, nullptr, { { atk_component_get_type, component_init }, { atk_image_get_type, image_init } });
};

const Types& types()
{
    // A function-local static: registration happens once, on the first call, and each name is
    // registered only once.
    static const Types types;
    return types;
}

std::pair<GType, AtkRole> type_and_role(Role role)
{
    switch (role) {
    case Role::frame:
        return { types().frame, ATK_ROLE_FRAME };
    case Role::push_button:
        return { types().button, ATK_ROLE_PUSH_BUTTON };
    case Role::image:
        return { types().image, ATK_ROLE_IMAGE };
    case Role::application:
    // The application role, and any value outside the enumeration, gets the plain type with the
    // application role.
    default:
        return { types().plain, ATK_ROLE_APPLICATION };
    }
}

}

AtkObject* make_object(Accessible& accessible, Objects& objects)
{
    const auto [type, role] = type_and_role(accessible.role());
    // The one reference from g_object_new goes to the caller.
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    auto* instance = reinterpret_cast<Instance*>(object);
    // Filled in right after creation, before any ATK call below can reach the callbacks.
    instance->accessible = &accessible;
    instance->objects = &objects;
    atk_object_set_role(object, role);
    atk_object_set_name(object, accessible.name().c_str());
    const std::string id = accessible.id();
    // An empty id leaves ATK's accessible id unset.
    if (!id.empty())
        atk_object_set_accessible_id(object, id.c_str());
    if (Accessible* container = accessible.container())
        atk_object_set_parent(object, objects.object_for(*container));
    return object;
}

void detach_object(AtkObject* object)
{
    // Nulled before the notification, so a tool that asks in response already gets the defunct
    // answers.
    reinterpret_cast<Instance*>(object)->accessible = nullptr;
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

// NOLINTEND(cppcoreguidelines-pro-type-cstyle-cast,cppcoreguidelines-pro-type-reinterpret-cast,cppcoreguidelines-pro-bounds-pointer-arithmetic)

}
