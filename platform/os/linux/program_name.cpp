/*
 * Returns glibc's short invocation name, argv[0] without its directory.
 */
#include "platform/os/program_name.h"

#include <cerrno>

std::string program_name()
{
    return program_invocation_short_name;
}
