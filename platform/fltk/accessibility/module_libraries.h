#pragma once

#include <string>

namespace fltk::accessibility {

// The libraries the module needs that cannot be found, with the Debian
// packages that bring them, as a clause to follow "its module cannot be
// loaded: "; empty when all are found. Each is tried on its own, those the
// others need first, so that one missing library is not taken for all that
// need it.
std::string missing_module_libraries();

}
