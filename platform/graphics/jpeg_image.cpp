#include "jpeg_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include <jpeglib.h>

#include "canvas.h"
#include "jpeg_marker_walk.h"
#include "jpeg_scan_work.h"
#include "platform/exception.h"
#include "platform/resources/stream.h"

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
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); // NOLINT(cert-err52-cpp): see above
}

// Warnings and traces are dropped; decoding goes on.
void emit_message(j_common_ptr, int) {}
void output_message(j_common_ptr) {}

ErrorManager& error_manager(j_decompress_ptr cinfo)
{
    return *reinterpret_cast<ErrorManager*>(cinfo->err);
}

// The scan whose header libjpeg read last, counted as the marker walk counts it.
void add_scan(j_decompress_ptr cinfo, JpegScanWork* work)
{
    std::uint32_t components = 0;
    for (int i = 0; i < cinfo->comps_in_scan; ++i)
        components |= 1u << cinfo->cur_comp_info[i]->component_index;
    // libjpeg has already checked that a progressive scan's band lies within the block.
    const unsigned band = cinfo->progressive_mode ? static_cast<unsigned>(cinfo->Se - cinfo->Ss + 1) : JpegScanWork::k_block_coefficients;
    work->add_scan(std::uint64_t { cinfo->MCUs_per_row } * cinfo->MCU_rows_in_scan * static_cast<unsigned>(cinfo->blocks_in_MCU),
        band, cinfo->arith_code != FALSE, components);
}

// What the decoder needs beside its whole-image buffers: a few rows of every
// component at each stage, an estimate with room to spare. The whole-image
// buffers, the large part, libjpeg also checks against max_memory_to_use.
constexpr std::uint64_t k_working_rows = 64;

enum class Conversion {
    none,         // gray or RGB, as libjpeg gives it
    cmyk,         // CMYK as stored: 0 is no ink
    inverted_cmyk // Adobe's CMYK, stored inverted: 255 is no ink
};

struct HeaderFacts {
    bool grayscale = false;
    bool progressive = false;
    Conversion conversion = Conversion::none;
};

bool read_header(j_decompress_ptr cinfo, const unsigned char* data, unsigned long size, HeaderFacts* facts)
{
    if (setjmp(error_manager(cinfo).jump)) // NOLINT(cert-err52-cpp): libjpeg's error exit lands here
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    facts->grayscale = cinfo->jpeg_color_space == JCS_GRAYSCALE;
    facts->progressive = jpeg_has_multiple_scans(cinfo);
    // libjpeg turns YCCK into CMYK but neither into RGB: the layer does the last step.
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
        facts->conversion = cinfo->saw_Adobe_marker ? Conversion::inverted_cmyk : Conversion::cmyk;
    return true;
}

bool set_parameters(j_decompress_ptr cinfo, const HeaderFacts& facts, TJPEGPerformance performance)
{
    if (setjmp(error_manager(cinfo).jump)) // NOLINT(cert-err52-cpp): libjpeg's error exit lands here
        return false;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    cinfo->do_block_smoothing = FALSE;
    cinfo->out_color_space = facts.grayscale   ? JCS_GRAYSCALE
        : facts.conversion == Conversion::none ? JCS_RGB
                                               : JCS_CMYK;
    cinfo->buffered_image = facts.progressive;
    if (performance == TJPEGPerformance::jpBestSpeed) {
        cinfo->dct_method = JDCT_IFAST;
        cinfo->dither_mode = JDITHER_ORDERED;
    }
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

// The decoder's own memory for this file, from the header alone.
std::uint64_t decoder_memory(j_decompress_ptr cinfo, const HeaderFacts& facts)
{
    std::uint64_t bytes = 0;
    for (int i = 0; i < cinfo->num_components; ++i) {
        const jpeg_component_info& component = cinfo->comp_info[i];
        const auto blocks_wide = std::uint64_t { component.width_in_blocks } + static_cast<unsigned>(component.h_samp_factor);
        const auto blocks_high = std::uint64_t { component.height_in_blocks } + static_cast<unsigned>(component.v_samp_factor);
        bytes += k_working_rows * blocks_wide * DCTSIZE;
        // A file of several scans keeps every coefficient of the picture until its last scan.
        if (facts.progressive)
            bytes += blocks_wide * blocks_high * sizeof(JBLOCK);
    }
    return bytes;
}

bool start_decompress(j_decompress_ptr cinfo, long max_memory)
{
    if (setjmp(error_manager(cinfo).jump)) // NOLINT(cert-err52-cpp): libjpeg's error exit lands here
        return false;
    cinfo->mem->max_memory_to_use = max_memory;
    jpeg_start_decompress(cinfo);
    return true;
}

void convert_cmyk(const unsigned char* cmyk, unsigned char* rgb, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        // As a fraction of white: what the ink lets through, times what the black lets through.
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned through = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<unsigned char>((through * k + 127) / 255);
        }
    }
}

// With a CMYK file, rows come into `cmyk_row` (four bytes a pixel) and are
// converted into the RGB pixels.
bool read_pixels(j_decompress_ptr cinfo, const HeaderFacts& facts, unsigned char* pixels, std::size_t stride,
    unsigned char* cmyk_row, JpegScanWork* work)
{
    if (setjmp(error_manager(cinfo).jump)) // NOLINT(cert-err52-cpp): libjpeg's error exit lands here
        return false;
    if (cinfo->buffered_image) {
        // All input is in memory: take in every scan, then make one output pass
        // over the finished picture instead of one per scan. The marker walk
        // has counted the scans already; where it had to stop short, each
        // further scan is counted here once its header is read, before it is
        // decoded.
        int status;
        do {
            status = jpeg_consume_input(cinfo);
            if (status == JPEG_REACHED_SOS) {
                add_scan(cinfo, work);
                if (!work->within_bound())
                    return false;
            }
        } while (status != JPEG_REACHED_EOI && status != JPEG_SUSPENDED);
        jpeg_start_output(cinfo, cinfo->input_scan_number);
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        unsigned char* target = pixels + cinfo->output_scanline * stride;
        JSAMPROW row = cmyk_row ? cmyk_row : target;
        // The memory source never suspends; no row would mean no progress.
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return false;
        if (cmyk_row)
            convert_cmyk(cmyk_row, target, cinfo->output_width, facts.conversion == Conversion::inverted_cmyk);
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
    // libjpeg takes the size as an unsigned long, 32 bits on 64-bit Windows.
    if (bytes.size() > std::numeric_limits<unsigned long>::max())
        fail();
    if (!read_header(cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), &facts))
        fail();
    if (!set_parameters(cinfo, facts, m_performance))
        fail();

    // The whole decode must fit in the memory limit. Checked from the header,
    // in 64 bits, before the bitmap or the decoder's buffers exist; what is
    // left after the bitmap is all libjpeg may take.
    const bool cmyk = facts.conversion != Conversion::none;
    const int channels = cmyk ? 3 : cinfo->output_components;
    const std::uint64_t stride = std::uint64_t { cinfo->output_width } * static_cast<unsigned>(channels);
    const std::uint64_t bitmap_bytes = stride * cinfo->output_height;
    const std::uint64_t row_bytes = cmyk ? std::uint64_t { cinfo->output_width } * 4 : 0;
    const std::uint64_t limit = std::min<std::uint64_t>(m_memory_limit, std::numeric_limits<long>::max());
    if (bitmap_bytes + row_bytes + decoder_memory(cinfo, facts) > limit)
        fail();
    // The scans' work, from the markers, before libjpeg makes its whole-image
    // buffers and goes over them.
    if (!walk_jpeg_markers(bytes).within_bound())
        fail();
    if (!start_decompress(cinfo, static_cast<long>(limit - bitmap_bytes - row_bytes)))
        fail();
    // The first scan's header is read and nothing of it decoded yet.
    JpegScanWork work;
    add_scan(cinfo, &work);
    if (!work.within_bound())
        fail();

    TBitmap bitmap;
    bitmap.width = static_cast<int>(cinfo->output_width);
    bitmap.height = static_cast<int>(cinfo->output_height);
    bitmap.channels = channels;
    bitmap.pixels.resize(static_cast<std::size_t>(bitmap_bytes));
    std::vector<unsigned char> cmyk_row(static_cast<std::size_t>(row_bytes));
    if (!read_pixels(cinfo, facts, bitmap.pixels.data(), bitmap.Stride(), cmyk ? cmyk_row.data() : nullptr, &work))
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
