// The resources of the unit tests' executable: the program's own, and forms of the tests'.
#include "platform/resources/executable_resources.h"

#include "embedded/listed_form.h"
#include "embedded/mainicon.h"
#include "embedded/tform1.h"

namespace {

constexpr TExecutableResource k_resources[] = {
    { "RCDATA", "TFORM1", embedded::tform1 },
    { "RCDATA", "TLISTEDFORM", embedded::listed_form },
    { "ICON", "MAINICON", embedded::mainicon },
};

}

constinit const std::span<const TExecutableResource> k_executable_resources { k_resources };
