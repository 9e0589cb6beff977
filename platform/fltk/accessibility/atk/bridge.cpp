/*
 * The ATK side of the module. AtkBridge keeps one AtkObject per Accessible, together with what
 * tools were last told about it. After each batch of events it compares every accessible with that
 * record and emits ATK's change signals. start hooks the root and the toolkit into AtkUtilClass,
 * starts atk-bridge, and registers after_events with the loop. after_events dispatches GLib,
 * refreshes the tree, then rearms the loop's watches. forget removes an accessible from every
 * recorded child list before it detaches the accessible's object.
 */
#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <atk-bridge.h>
#include <atk/atk.h>

#include "accessible_object.h"
#include "main_context.h"
#include "platform/fltk/accessibility/accessible.h"

namespace fltk::accessibility {

namespace {

// NOLINTBEGIN(cppcoreguidelines-pro-type-cstyle-cast,cppcoreguidelines-pro-type-vararg): GObject's casts and signals

// What tools were last told of an object, to tell them what changed since.
struct Told {
    // Held until forget drops it; ATK callers take references of their own.
    AtkObject* object = nullptr; // the bridge's reference
    std::string name;
    unsigned states = 0;
    Box extents;
    std::vector<Accessible*> contents;
};

class AtkBridge final : public Bridge, public Objects {
public:
    AtkBridge(Accessible& application, EventLoop& loop)
        : m_application(application)
        , m_loop(loop)
        , m_context(loop)
    {
    }
    AtkBridge(const AtkBridge&) = delete;
    AtkBridge& operator=(const AtkBridge&) = delete;
    ~AtkBridge() = delete; // lives as long as the process

    bool start(std::string& error)
    {
        // The root is made before atk_bridge_adaptor_init, so get_root already has an object when
        // atk-bridge asks for it.
        s_root = object_for(m_application);
        s_loop = &m_loop;
        AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
        // Capture-less lambdas convert to the plain function pointers the class slots take, so
        // they read the statics instead of this.
        util->get_root = [] { return s_root; };
        util->get_toolkit_name = [] { return s_loop->toolkit_name(); };
        util->get_toolkit_version = [] { return s_loop->toolkit_version(); };
        if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
            error = "the accessibility bus cannot be reached";
            return false;
        }
        // object_for records current values, so this first pass builds the whole tree's objects
        // and emits no changes for what already exists.
        refresh();
        m_loop.before_each_wait(after_events, this);
        m_context.watch();
        return true;
    }

    AtkObject* object_for(Accessible& accessible) override
    {
        if (const auto found = m_told.find(&accessible); found != m_told.end())
            return found->second.object;
        // Made before it is entered: making it makes its container's first.
        AtkObject* object = make_object(accessible, *this);
        // Recorded from current values, so a new object's first refresh reports no changes.
        m_told[&accessible] = Told { object, accessible.name(), accessible.states(), accessible.extents(), accessible.contents() };
        return object;
    }

    void forget(Accessible& accessible) noexcept override
    {
        const auto found = m_told.find(&accessible);
        if (found == m_told.end())
            return;
        AtkObject* object = found->second.object;
        // Checks every record's contents; the index comes from the recorded list, which is what
        // tools were last told.
        for (auto& [container, told] : m_told) {
            const auto place = std::ranges::find(told.contents, &accessible);
            if (place == told.contents.end())
                continue;
            const auto index = static_cast<guint>(place - told.contents.begin());
            told.contents.erase(place);
            g_signal_emit_by_name(told.object, "children-changed::remove", index, object);
        }
        // Detached before the bridge's reference drops, so a tool still holding the object sees it
        // as defunct instead of reaching the accessible that is going.
        detach_object(object);
        m_told.erase(found);
        g_object_unref(object);
    }

    void picture_changed(Accessible& accessible) noexcept override
    {
        if (const auto found = m_told.find(&accessible); found != m_told.end())
            g_signal_emit_by_name(found->second.object, "visible-data-changed");
    }

private:
    // Before each wait: the bus's requests first, then what the events changed.
    static void after_events(void* data)
    {
        auto& bridge = *static_cast<AtkBridge*>(data);
        // Requests are served before the refresh, and watch runs last, so that the loop waits on
        // whatever the dispatch and the emitted signals left pending.
        bridge.m_context.dispatch();
        bridge.refresh();
        bridge.m_context.watch();
    }

    void refresh() { refresh(m_application); }

    void refresh(Accessible& accessible)
    {
        object_for(accessible);
        // object_for has just made the entry, so this lookup never inserts.
        Told& told = m_told[&accessible];
        AtkObject* object = told.object;

        if (std::string name = accessible.name(); name != told.name) {
            told.name = std::move(name);
            atk_object_set_name(object, told.name.c_str());
        }

        if (const unsigned states = accessible.states(); states != told.states) {
            // XOR keeps only the flipped bits. For example, told 0b011 (active, visible) and now
            // 0b110 (visible, showing) gives changed 0b101: ACTIVE is reported off and SHOWING on.
            const unsigned changed = states ^ told.states;
            told.states = states;
            for (const auto& [bit, state] : k_atk_states)
                if ((changed & bit) != 0)
                    atk_object_notify_state_change(object, state, (states & bit) != 0 ? TRUE : FALSE);
            // Only frames get the window activate and deactivate signals.
            if ((changed & k_active) != 0 && accessible.role() == Role::frame)
                g_signal_emit_by_name(object, (states & k_active) != 0 ? "activate" : "deactivate");
        }

        if (const Box extents = accessible.extents(); extents != told.extents) {
            told.extents = extents;
            AtkRectangle rectangle { extents.x, extents.y, extents.width, extents.height };
            g_signal_emit_by_name(object, "bounds-changed", &rectangle);
        }

        const std::vector<Accessible*> contents = accessible.contents();
        if (contents != told.contents) {
            // Removals are reported first, each at its index in the shrinking recorded list. For
            // example, told [A, B, C] and now [A, C] removes B at index 1.
            std::vector<Accessible*> removed;
            for (Accessible* child : told.contents)
                if (std::ranges::find(contents, child) == contents.end())
                    removed.push_back(child);
            for (Accessible* child : removed) {
                const auto place = std::ranges::find(told.contents, child);
                const auto index = static_cast<guint>(place - told.contents.begin());
                told.contents.erase(place);
                g_signal_emit_by_name(object, "children-changed::remove", index, object_for(*child));
            }
            // Additions are then reported at their indexes in the new list.
            const std::vector<Accessible*> before = std::exchange(told.contents, contents);
            for (std::size_t index = 0; index < contents.size(); ++index)
                if (std::ranges::find(before, contents[index]) == before.end())
                    g_signal_emit_by_name(object, "children-changed::add", static_cast<guint>(index), object_for(*contents[index]));
        }
        // Only the current children are visited, so an accessible dropped without forget keeps its
        // record but is no longer refreshed.
        for (Accessible* child : contents)
            refresh(*child);
    }

    // ATK asks its class for the root and the toolkit, with nothing to say whose.
    static inline AtkObject* s_root = nullptr;
    static inline const EventLoop* s_loop = nullptr;

    Accessible& m_application;
    EventLoop& m_loop;
    // Keyed by address; a record lasts until forget erases it.
    std::unordered_map<Accessible*, Told> m_told;
    MainContext m_context;
};

// NOLINTEND(cppcoreguidelines-pro-type-cstyle-cast,cppcoreguidelines-pro-type-vararg)

}

}

// Starts the bridge for the application on the program's loop; ATK, GLib and
// the bridge are loaded with this module, and stay for the life of the
// process, as the bridge does.
extern "C" __attribute__((visibility("default"))) fltk::accessibility::Bridge* resource_start_accessibility_bridge(
    fltk::accessibility::Accessible& application, fltk::accessibility::EventLoop& loop, std::string& error)
{
    // Never destroyed: the program's widgets tell it when they go, until the very end.
    static auto* const bridge = new fltk::accessibility::AtkBridge(application, loop); // NOLINT(cppcoreguidelines-owning-memory): owned by the process
    // On failure this returns null, and the bridge stays allocated for the life of the process.
    return bridge->start(error) ? bridge : nullptr;
}

// Checks that the exported function has exactly the StartBridge type declared in accessible.h.
static_assert(std::is_same_v<decltype(&resource_start_accessibility_bridge), fltk::accessibility::StartBridge>,
    "the entry point as the program calls it");
