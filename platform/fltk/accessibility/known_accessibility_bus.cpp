/*
 * Picks the accessibility bus address: a non-empty environment value as given, otherwise whatever
 * on_display returns.
 */
#include "known_accessibility_bus.h"

namespace fltk::accessibility {

std::optional<std::string> known_accessibility_bus(const char* from_environment,
    const std::function<std::optional<std::string>()>& on_display)
{
    if (from_environment && *from_environment)
        return std::string(from_environment);
    return on_display();
}

}
