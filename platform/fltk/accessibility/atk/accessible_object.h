#pragma once

#include <array>
#include <utility>

#include <atk/atk.h>

#include "platform/fltk/accessibility/accessible.h"

// ATK objects that stand for the backend's accessibles: a GObject type for
// each role, with the interfaces that role has on AT-SPI (a frame is a window
// and a component, a button has an action, an image an image).

namespace fltk::accessibility {

// The states of an accessible as ATK names them; enabled is sensitive too.
inline constexpr std::array k_atk_states {
    std::pair { k_active, ATK_STATE_ACTIVE },
    std::pair { k_visible, ATK_STATE_VISIBLE },
    std::pair { k_showing, ATK_STATE_SHOWING },
    std::pair { k_resizable, ATK_STATE_RESIZABLE },
    std::pair { k_enabled, ATK_STATE_ENABLED },
    std::pair { k_enabled, ATK_STATE_SENSITIVE },
    std::pair { k_focusable, ATK_STATE_FOCUSABLE },
    std::pair { k_focused, ATK_STATE_FOCUSED },
};

// Who keeps the objects: one for each accessible, made on first use.
class Objects {
public:
    virtual AtkObject* object_for(Accessible& accessible) = 0;

protected:
    Objects() = default;
    Objects(const Objects&) = default;
    Objects& operator=(const Objects&) = default;
    ~Objects() = default;
};

// A new object for `accessible`, its one reference the caller's.
AtkObject* make_object(Accessible& accessible, Objects& objects);

// The accessible is going: the object answers nothing more and says it is defunct.
void detach_object(AtkObject* object);

}
