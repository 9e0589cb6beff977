#pragma once

#include <functional>
#include <optional>
#include <string>

// Where the at-spi bridge finds the accessibility bus without asking the bus's
// launcher, and so without waiting for it.

namespace fltk::accessibility {

// Looked for as the bridge looks: AT_SPI_BUS_ADDRESS (`from_environment`),
// which an empty value leaves unset, then the root window's AT_SPI_BUS, which
// `on_display` reads only when the environment has none, as it costs a round
// trip to the X server. Nothing when neither has an address.
std::optional<std::string> known_accessibility_bus(const char* from_environment,
    const std::function<std::optional<std::string>()>& on_display);

}
