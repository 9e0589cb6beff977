// The fuzz programs carry no resources of their own: everything they read comes
// from the input, so nothing found in a table can mask a finding.
#include "platform/resources/executable_resources.h"

constinit const std::span<const TExecutableResource> k_executable_resources {};
