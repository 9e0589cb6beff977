// Runs the backend's warm-up within `ulimit -v`'s kind of limit and prints
// how its thread was served by malloc: "<arenas> <mapped blocks>", the heaps
// malloc has (the main one, and the thread's own if it has one) and the blocks
// alive that were each given a mapping of their own.
//
// warm_up_probe [room]: the limit leaves `room` MiB of address space beyond
// what the process holds as it starts the warm-up; none without an argument.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <malloc.h>
#include <sys/resource.h>

#include "platform/fltk/warm_up.h"

namespace {

// VmSize, in bytes.
unsigned long long address_space_held()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            return std::stoull(line.substr(7)) * 1024;
    (void)std::fprintf(stderr, "warm_up_probe: no VmSize in /proc/self/status\n");
    std::exit(2);
}

int heaps()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out || malloc_info(0, out) != 0 || std::fclose(out) != 0) {
        (void)std::fprintf(stderr, "warm_up_probe: malloc_info failed\n");
        std::exit(2);
    }
    int count = 0;
    for (std::string_view rest(text, size); rest.find("<heap nr=") != std::string_view::npos; ++count)
        rest.remove_prefix(rest.find("<heap nr=") + 1);
    std::free(text);
    return count;
}

}

int main(int argc, char** argv)
{
    if (argc > 1) {
        const rlim_t limit = address_space_held() + std::stoull(argv[1]) * 1024 * 1024;
        const rlimit address_space { limit, limit };
        if (setrlimit(RLIMIT_AS, &address_space) != 0) {
            std::perror("warm_up_probe: setrlimit");
            return 2;
        }
    }
    // On its thread whatever the machine is doing: its heap is what is measured.
    fltk::start_warm_up(fltk::WarmUpThread::always);
    fltk::finish_warm_up();
    (void)std::printf("%d %zu\n", heaps(), mallinfo2().hblks);
    return 0;
}
