#include "jpeg_image.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "canvas.h"
#include "exception.h"
#include "stream.h"

// libjpeg reports fatal errors through a callback that must not return. Unwinding
// a C++ exception through its C frames is undefined, so the callback longjmps back
// into the step that called libjpeg, and the caller turns that into an exception.
// The steps hold nothing with a destructor, so skipping over them loses nothing.

namespace {

struct ErrorManager {
    jpeg_error_mgr pub; // first, so that libjpeg's pointer to it points at the whole
    std::jmp_buf jump;
};

[[noreturn]] void error_exit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings and traces are dropped; decoding goes on.
void emit_message(j_common_ptr, int) {}
void output_message(j_common_ptr) {}

ErrorManager& error_manager(j_decompress_ptr cinfo)
{
    return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

struct HeaderFacts {
    bool grayscale = false;
    bool progressive = false;
};

bool read_header(j_decompress_ptr cinfo, const unsigned char* data, unsigned long size, HeaderFacts* facts)
{
    if (setjmp(error_manager(cinfo).jump))
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    facts->grayscale = cinfo->jpeg_color_space == JCS_GRAYSCALE;
    facts->progressive = jpeg_has_multiple_scans(cinfo);
    return true;
}

bool start_decompress(j_decompress_ptr cinfo, const HeaderFacts& facts, TJPEGPerformance performance)
{
    if (setjmp(error_manager(cinfo).jump))
        return false;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    cinfo->do_block_smoothing = FALSE;
    cinfo->out_color_space = facts.grayscale ? JCS_GRAYSCALE : JCS_RGB;
    cinfo->buffered_image = facts.progressive;
    if (performance == TJPEGPerformance::jpBestSpeed) {
        cinfo->dct_method = JDCT_IFAST;
        cinfo->dither_mode = JDITHER_ORDERED;
    }
    jpeg_start_decompress(cinfo);
    return true;
}

bool read_pixels(j_decompress_ptr cinfo, unsigned char* pixels, std::size_t stride)
{
    if (setjmp(error_manager(cinfo).jump))
        return false;
    if (cinfo->buffered_image) {
        // All input is in memory: take in every scan, then make one output pass
        // over the finished picture instead of one per scan.
        int status;
        do
            status = jpeg_consume_input(cinfo);
        while (status != JPEG_REACHED_EOI && status != JPEG_SUSPENDED);
        jpeg_start_output(cinfo, cinfo->input_scan_number);
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + cinfo->output_scanline * stride;
        // The memory source never suspends; no row would mean no progress.
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return false;
    }
    if (cinfo->buffered_image)
        jpeg_finish_output(cinfo);
    jpeg_finish_decompress(cinfo);
    return true;
}

// Owns the decompressor for the load; destroying it is safe in any state, even
// before it was created (a zeroed object has no memory manager).
class Decompressor {
public:
    Decompressor() noexcept
    {
        m_cinfo.err = jpeg_std_error(&m_error.pub);
        m_error.pub.error_exit = error_exit;
        m_error.pub.emit_message = emit_message;
        m_error.pub.output_message = output_message;
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() { jpeg_destroy_decompress(&m_cinfo); }

    j_decompress_ptr get() noexcept { return &m_cinfo; }

private:
    ErrorManager m_error {};
    jpeg_decompress_struct m_cinfo {};
};

[[noreturn]] void fail()
{
    throw Exception("JPEG error");
}

}

void TJpegImage::LoadFromStream(TStream& stream)
{
    std::span<const std::byte> bytes = stream.RemainingInPlace();
    std::vector<std::byte> copy;
    if (bytes.empty() && stream.Position() < stream.Size()) {
        copy.resize(static_cast<std::size_t>(stream.Size() - stream.Position()));
        copy.resize(stream.Read(copy));
        bytes = copy;
    }
    Progress(TProgressStage::psStarting, 0);

    Decompressor decompressor;
    j_decompress_ptr cinfo = decompressor.get();
    HeaderFacts facts;
    if (!read_header(cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &facts))
        fail();
    if (!start_decompress(cinfo, facts, m_performance))
        fail();

    TBitmap bitmap;
    bitmap.width = static_cast<int>(cinfo->output_width);
    bitmap.height = static_cast<int>(cinfo->output_height);
    bitmap.channels = cinfo->output_components;
    bitmap.pixels.resize(bitmap.Stride() * static_cast<std::size_t>(bitmap.height));
    if (!read_pixels(cinfo, bitmap.pixels.data(), bitmap.Stride()))
        fail();
    stream.Seek(0, TSeekOrigin::soEnd);

    m_bitmap = std::move(bitmap);
    m_grayscale = facts.grayscale;
    m_progressive = facts.progressive;
    Progress(TProgressStage::psEnding, 100);
    Changed();
}

void TJpegImage::Draw(TCanvas& canvas, const TRect& rect) const
{
    if (!m_bitmap.Empty())
        canvas.StretchDraw(rect, m_bitmap);
}
