// The resources of the seam tests' executable: the program's own.
#include "platform/resources/executable_resources.h"

#include "embedded/mainicon.h"
#include "embedded/tform1.h"

namespace {

constexpr TExecutableResource k_resources[] = {
    { "RCDATA", "TFORM1", embedded::tform1 },
    { "ICON", "MAINICON", embedded::mainicon },
};

}

constinit const std::span<const TExecutableResource> k_executable_resources { k_resources };
