#pragma once

#include <string>
#include <vector>

namespace fltk::accessibility {

// The libraries the module needs, and theirs, that are in none of the folders
// the loader searches, with the Debian packages that bring them, as a clause
// to follow "its module cannot be loaded: "; empty when all are there. Nothing
// is loaded to find out: loading the module costs the event loop over 100 ms
// on a busy machine. The folders listed in ld.so.cache alone (/usr/local/lib)
// are not searched, so a library found only there is taken for missing: the
// module's loading decides.
std::string missing_module_libraries();
// The same, were `folders` the ones the loader searches.
std::string missing_module_libraries(const std::vector<std::string>& folders);

}
