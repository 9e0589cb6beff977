#pragma once

#include <string_view>

namespace fltk {

// The program is done, for now, with these bytes of one of the executable's
// compiled-in resources (platform/resources/executable_resources.h): the whole
// pages among them leave its resident memory, to be read from the executable
// again if they are used again. Any other bytes are left as they are.
void release_executable_pages(std::string_view bytes) noexcept;

}
