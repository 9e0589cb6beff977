// The ATK objects that stand for the backend's accessibles, asked through ATK
// as the at-spi bridge asks them for a client: the numbers a client sends are
// passed on as they came, so an index is checked against what there is.
#include "platform/fltk/accessibility/atk/accessible_object.h"

#include <climits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using fltk::accessibility::Accessible;
using fltk::accessibility::Role;

// An accessible of the given role whose presses are counted, so a test can tell whether an ATK
// action reached it; its container is the one given when it is made.
class Leaf final : public Accessible {
public:
    Leaf(Role role, Accessible* container)
        : m_role(role)
        , m_container(container)
    {
    }

    Role role() const override { return m_role; }
    std::string name() const override { return "leaf"; }
    std::string id() const override { return {}; }
    unsigned states() const override { return 0; }
    Accessible* container() const override { return m_container; }
    // Counts the press and reports success each time, so a failed action can only come from the
    // object refusing the index before it gets here.
    bool press() override
    {
        ++m_presses;
        return true;
    }

    int presses() const { return m_presses; }

private:
    Role m_role;
    Accessible* m_container;
    // Starts at zero and only press() raises it, so a count of zero after the out-of-range actions
    // shows none of them pressed.
    int m_presses = 0;
};

// A window with a button and an image.
class Frame final : public Accessible {
public:
    Role role() const override { return Role::frame; }
    std::string name() const override { return "frame"; }
    std::string id() const override { return {}; }
    unsigned states() const override { return 0; }
    Accessible* container() const override { return nullptr; }
    // Button first, then image: index 0 must come back as the button's object and index 1 as the
    // image's.
    std::vector<Accessible*> contents() const override { return { &m_button, &m_image }; }

    // Mutable so the const contents() can hand out non-const pointers; `this` is passed so each
    // leaf names the frame as its container.
    mutable Leaf m_button { Role::push_button, this };
    mutable Leaf m_image { Role::image, this };
};

// One object for each accessible, made on first use, as the bridge keeps them.
class ObjectsKept final : public fltk::accessibility::Objects {
public:
    ObjectsKept() = default;
    // Drops the one reference held for each object made in object_for; object_for hands out the
    // stored pointer without a new reference, so callers must not unref it.
    ~ObjectsKept()
    {
        for (const auto& [accessible, object] : m_objects)
            g_object_unref(object);
    }
    // A copy would unref the same objects a second time, so copying is refused.
    ObjectsKept(const ObjectsKept&) = delete;
    ObjectsKept& operator=(const ObjectsKept&) = delete;

    // operator[] adds a null entry the first time an accessible is asked for, so make_object runs
    // once per accessible and every later call returns the same pointer, which is what lets the
    // tests compare children by identity.
    AtkObject* object_for(Accessible& accessible) override
    {
        auto& object = m_objects[&accessible];
        if (!object)
            object = fltk::accessibility::make_object(accessible, *this);
        return object;
    }

private:
    std::map<Accessible*, AtkObject*> m_objects;
};

class AccessibleObjects : public testing::Test {
protected:
    // Each call goes through object_for, so repeated calls give the one object kept for the frame
    // rather than a new one.
    AtkObject* frame() { return m_objects.object_for(m_frame); }
    AtkAction* button() { return ATK_ACTION(m_objects.object_for(m_frame.m_button)); } // NOLINT(cppcoreguidelines-pro-type-cstyle-cast): GObject's cast

    // Declared before m_objects, so it is destroyed after it: the ATK objects are released while
    // the accessibles they stand for still exist.
    Frame m_frame;
    ObjectsKept m_objects;
};

TEST_F(AccessibleObjects, GiveOnlyTheChildrenThereAre)
{
    const gint count = atk_object_get_n_accessible_children(frame());
    ASSERT_EQ(count, 2);
    for (const gint index : { 0, 1 }) {
        // ref_accessible_child returns a new reference, which is why each non-null child is
        // unreffed below.
        AtkObject* child = atk_object_ref_accessible_child(frame(), index);
        EXPECT_EQ(child, m_objects.object_for(*m_frame.contents()[static_cast<std::size_t>(index)])) << "child " << index;
        if (child)
            g_object_unref(child);
    }
    // count is the first index past the end; INT_MAX and INT_MIN catch a check that adds to or
    // negates the index and overflows, and -1 catches one that only compares against the count.
    for (const gint index : { count, count + 1, INT_MAX, -1, INT_MIN }) {
        AtkObject* child = atk_object_ref_accessible_child(frame(), index);
        EXPECT_EQ(child, nullptr) << "child " << index << " of " << count;
        if (child)
            g_object_unref(child);
    }
}

TEST_F(AccessibleObjects, DoNameAndDescribeOnlyTheActionsThereAre)
{
    const gint count = atk_action_get_n_actions(button());
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(atk_action_get_name(button(), 0), "click");
    EXPECT_STREQ(atk_action_get_localized_name(button(), 0), "click");
    // The same bad indexes as for children: each must fail to act and must give no name, localized
    // name or description.
    for (const gint index : { count, count + 1, INT_MAX, -1, INT_MIN }) {
        SCOPED_TRACE("action " + std::to_string(index) + " of " + std::to_string(count));
        EXPECT_FALSE(atk_action_do_action(button(), index));
        EXPECT_EQ(atk_action_get_name(button(), index), nullptr);
        EXPECT_EQ(atk_action_get_localized_name(button(), index), nullptr);
        EXPECT_EQ(atk_action_get_description(button(), index), nullptr);
    }
    EXPECT_EQ(m_frame.m_button.presses(), 0) << "an action that is none pressed the button";
    // The one real action, index 0, presses the button exactly once.
    EXPECT_TRUE(atk_action_do_action(button(), 0));
    EXPECT_EQ(m_frame.m_button.presses(), 1);
}

}
