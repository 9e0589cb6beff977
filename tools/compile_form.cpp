// compile_form <input.form> <output.bin>: compiles a readable form description
// into the binary form stream that the program embeds.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/forms/form_stream.h"
#include "platform/forms/form_text.h"

namespace {

constexpr const char* k_tool = "compile_form";

class ECompileError : public Exception {
public:
    using Exception::Exception;
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ECompileError("cannot open " + path + ": " + std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw ECompileError("cannot read " + path);
    return text;
}

// Writes beside the output and renames, so that a failed run never leaves a
// partial file that a later build would take as up to date.
void write_file(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw ECompileError("cannot create " + temporary + ": " + std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            // Best effort: the error below is what matters, not a leftover.
            (void)std::remove(temporary.c_str());
            throw ECompileError("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string cause = std::strerror(errno);
        (void)std::remove(temporary.c_str());
        throw ECompileError("cannot rename " + temporary + " to " + path + ": " + cause);
    }
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << k_tool << ": usage: " << k_tool << " <input.form> <output.bin>\n";
        return 1;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    try {
        const TFormNode form = parse_form_text(read_file(input), input);
        write_file(output, write_form_stream(form));
    } catch (const Exception& error) {
        std::cerr << k_tool << ": " << error.Message() << '\n';
        return 1;
    }
    return 0;
}
