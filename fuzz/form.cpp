// A stored description that reads survives a write and a second read unchanged,
// and builds the program's form with no display: only EReadError may escape the
// form reader, and a form it accepts has every published control in place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/forms/form_reader.h"
#include "platform/forms/form_stream.h"
#include "src/unit1.h"

namespace {

TFormNode read_again(const std::string& written)
{
    try {
        return read_form_stream(written);
    } catch (...) {
        fuzz_fail("a written stream does not read back");
    }
}

std::string write(const TFormNode& tree)
{
    try {
        return write_form_stream(tree);
    } catch (...) {
        fuzz_fail("a tree that was read cannot be written");
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFormNode tree;
    try {
        tree = read_form_stream(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const EReadError&) {
        return 0;
    } catch (...) {
        fuzz_fail("read_form_stream raised something other than EReadError");
    }

    const std::string written = write(tree);
    const TFormNode back = read_again(written);
    fuzz_check(back == tree, "the tree read back differs from the tree written");
    fuzz_check(write(back) == written, "writing the tree read back gives other bytes");

    TForm1 form;
    try {
        read_form(form, tree);
    } catch (const EReadError&) {
        return 0;
    } catch (...) {
        fuzz_fail("read_form raised something other than EReadError");
    }
    fuzz_check(form.Button1 != nullptr, "a form read without Button1");
    fuzz_check(form.Image1 != nullptr, "a form read without Image1");
    return 0;
}
