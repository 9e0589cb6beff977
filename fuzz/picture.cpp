// A picture file registered as a "JPG" resource and loaded into a picture that
// already shows a graphic: either the new graphic has the size its header
// declares, or "JPEG error" is raised and the picture is left as it was.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <typeinfo>

#include <jpeglib.h>

#include "fuzz/fuzz_check.h"
#include "platform/exception.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/graphics/load_picture_resource.h"
#include "platform/graphics/picture.h"
#include "platform/graphics/picture_format_list.h"
#include "platform/resources/resource_list.h"

namespace {

constexpr std::string_view k_name = "FuzzPicture";

// Small enough that no input costs the fuzzer more than a moment.
constexpr std::size_t k_memory_limit = std::size_t { 32 } << 20;

std::unique_ptr<TGraphic> make_bounded_jpeg()
{
    auto image = std::make_unique<TJpegImage>();
    image->SetMemoryLimit(k_memory_limit);
    return image;
}

// The header as libjpeg itself reads it, independently of the layer.
struct DeclaredHeader {
    bool readable = false;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    bool grayscale = false;
};

struct HeaderErrors {
    jpeg_error_mgr pub; // first, so that libjpeg's pointer to it points at the whole
    std::jmp_buf jump;
};

[[noreturn]] void header_error_exit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<HeaderErrors*>(cinfo->err)->jump, 1); // NOLINT(cert-err52-cpp): libjpeg reports errors by calling back; only plain data lives across the jump
}

void drop_message(j_common_ptr, int) {}
void drop_output(j_common_ptr) {}

// Nothing with a destructor lives here: a libjpeg error longjmps out of it.
bool read_header(j_decompress_ptr cinfo, HeaderErrors* errors, const unsigned char* data, unsigned long size)
{
    if (setjmp(errors->jump)) // NOLINT(cert-err52-cpp): as above
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

DeclaredHeader declared_header(const std::uint8_t* data, std::size_t size)
{
    HeaderErrors errors {};
    jpeg_decompress_struct cinfo {};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = header_error_exit;
    errors.pub.emit_message = drop_message;
    errors.pub.output_message = drop_output;
    DeclaredHeader header;
    if (read_header(&cinfo, &errors, data, size))
        header = { true, cinfo.image_width, cinfo.image_height, cinfo.jpeg_color_space == JCS_GRAYSCALE };
    jpeg_destroy_decompress(&cinfo);
    return header;
}

struct PictureUnderTest {
    PictureUnderTest()
    {
        // The newest format for an extension wins, so this one takes "JPG".
        PictureFormatList->Add("jpeg;jpg;jpe;jfif", "JPEG Image File", &make_bounded_jpeg);
        picture.OnChange = [this](TObject&) { ++changes; };
        LoadPictureResource(picture, "Leopard");
        fuzz_check(picture.Graphic() != nullptr, "the known picture did not load");
    }

    TPicture picture;
    int changes = 0;
};

void check_loaded(const PictureUnderTest& under_test, const TGraphic* previous, int previous_changes,
    const DeclaredHeader& header)
{
    fuzz_check(header.readable, "a file whose header libjpeg refuses was loaded");
    const auto* image = dynamic_cast<const TJpegImage*>(under_test.picture.Graphic());
    fuzz_check(image != nullptr, "the loaded graphic is not a JPEG image");
    fuzz_check(image != previous, "a successful load kept the previous graphic");
    fuzz_check(under_test.changes > previous_changes, "a successful load announced no change");
    fuzz_check(static_cast<JDIMENSION>(image->Width()) == header.width, "width differs from the header's");
    fuzz_check(static_cast<JDIMENSION>(image->Height()) == header.height, "height differs from the header's");
    const TBitmap& bitmap = image->Bitmap();
    fuzz_check(bitmap.width == image->Width() && bitmap.height == image->Height(), "bitmap size differs from the graphic's");
    fuzz_check(bitmap.channels == (header.grayscale ? 1 : 3), "bitmap channels differ from the file's colour space");
    fuzz_check(bitmap.pixels.size()
            == static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height)
                * static_cast<std::size_t>(bitmap.channels),
        "bitmap byte count differs from width * height * channels");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static PictureUnderTest under_test;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ResourceList->Add(k_name, "JPG", { bytes });
    const TLResource* entry = ResourceList->Find(k_name);
    fuzz_check(entry != nullptr && entry->Value() == bytes, "the registered file is not found as it was given");

    const DeclaredHeader header = declared_header(data, size);
    const TGraphic* previous = under_test.picture.Graphic();
    const int previous_width = under_test.picture.Width();
    const int previous_height = under_test.picture.Height();
    const int previous_changes = under_test.changes;
    bool loaded = false;
    try {
        LoadPictureResource(under_test.picture, k_name);
        loaded = true;
    } catch (const Exception& error) {
        fuzz_check(typeid(error) == typeid(Exception) && error.Message() == "JPEG error",
            "a failed load raised something other than Exception \"JPEG error\"");
    } catch (...) {
        fuzz_fail("a load raised something other than Exception");
    }
    if (loaded) {
        check_loaded(under_test, previous, previous_changes, header);
    } else {
        fuzz_check(under_test.picture.Graphic() == previous, "a failed load replaced the graphic");
        fuzz_check(under_test.picture.Width() == previous_width && under_test.picture.Height() == previous_height,
            "a failed load changed the picture's size");
        fuzz_check(under_test.changes == previous_changes, "a failed load announced a change");
    }
    ResourceList->Remove(*entry);
    return 0;
}
