// Replays inputs through a fuzz target without libFuzzer, so corpora and
// regressions run as ordinary tests in any build:
//   <target>_replay <file or directory>...
// Directories are read one level deep in name order; names starting with '.'
// are skipped. Each input is named before it runs, so the last name printed is
// the one that stopped the process.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool hidden(const fs::path& path)
{
    return path.filename().string().starts_with('.');
}

bool replay_file(const fs::path& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    std::vector<char> bytes(error ? 0 : static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (error || !in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::cerr << "replay: cannot read " << path.string() << std::endl;
        return false;
    }
    std::cout << path.string() << " (" << bytes.size() << " bytes)" << std::endl;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " <file or directory>..." << std::endl;
        return 2;
    }
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path path = argv[i];
        std::error_code error;
        if (fs::is_directory(path, error)) {
            std::vector<fs::path> files;
            for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
                if (entry.is_regular_file() && !hidden(entry.path()))
                    files.push_back(entry.path());
            std::ranges::sort(files);
            for (const fs::path& file : files) {
                if (!replay_file(file))
                    return 1;
                ++replayed;
            }
        } else if (fs::is_regular_file(path, error)) {
            if (!replay_file(path))
                return 1;
            ++replayed;
        } else {
            std::cerr << "replay: " << path.string() << " is neither a file nor a directory" << std::endl;
            return 1;
        }
        if (error) {
            std::cerr << "replay: cannot list " << path.string() << ": " << error.message() << std::endl;
            return 1;
        }
    }
    std::cout << "replayed " << replayed << " inputs" << std::endl;
    return 0;
}
