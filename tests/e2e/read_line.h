#pragma once

#include <string>

#include "deadline.h"

namespace e2e {

// The first line a child writes to a pipe it was given (a server saying where
// it listens), without its newline. Empty on end of file (the child gave up)
// or when the deadline passes; raises std::system_error when the pipe cannot
// be waited on, naming `what`.
std::string read_line(int fd, const Deadline& deadline, const std::string& what);

}
