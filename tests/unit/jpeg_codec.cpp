/*
 * Drives libjpeg directly to make and inspect JPEG fixtures apart from the layer under test. Every
 * encoder goes through the encode template, which applies libjpeg's defaults, a caller's set-up,
 * quality 90 and the chosen scan layout, then writes to a buffer that jpeg_mem_dest allocates. The
 * decoders share read_header, which installs a handler that aborts on an error and one that stays
 * silent on a warning. The byte-editing helpers find markers through marker_offset, which aborts
 * when one is missing, so a malformed fixture stops the run instead of giving a misleading result.
 */
#include "jpeg_codec.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

// Fixtures are made from valid input, so any libjpeg error is a broken test:
// stop loudly rather than unwind through libjpeg.
[[noreturn]] void abort_on_error(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    (void)std::fprintf(stderr, "test fixture: libjpeg: %s\n", message);
    // error_exit must not return to libjpeg, so the handler ends the process.
    std::abort();
}

// Damaged fixtures make libjpeg warn; like the layer, the reference goes on quietly.
void ignore_warning(j_common_ptr, int) {}

// A decompressor over `jpeg` with its header read, which stops loudly on an
// error and says nothing of a warning.
void read_header(jpeg_decompress_struct& cinfo, jpeg_error_mgr& error, std::string_view jpeg)
{
    // The error manager must be in place before jpeg_create_decompress, which can already report
    // through it; both structs belong to the caller and must outlive the decompressor.
    cinfo.err = jpeg_std_error(&error);
    error.error_exit = abort_on_error;
    error.emit_message = ignore_warning;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
}

ReferenceImage decode(std::string_view jpeg, bool cmyk, bool fast)
{
    jpeg_decompress_struct cinfo {};
    jpeg_error_mgr error {};
    read_header(cinfo, error, jpeg);
    // Decoding parameters are changed between jpeg_read_header and jpeg_start_decompress, the
    // window in which libjpeg takes them.
    cinfo.do_block_smoothing = FALSE;
    if (fast)
        cinfo.dct_method = JDCT_IFAST;
    // Colour files are asked for RGB and gray ones stay gray, so channels comes out as 1 or 3;
    // cmyk overrides both and returns four raw ink bytes a pixel.
    cinfo.out_color_space = cmyk ? JCS_CMYK : cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE
                                                                                      : JCS_RGB;
    jpeg_start_decompress(&cinfo);

    ReferenceImage image;
    image.width = static_cast<int>(cinfo.output_width);
    image.height = static_cast<int>(cinfo.output_height);
    image.channels = cinfo.output_components;
    // Example: a 37-pixel-wide RGB image has a stride of 37 × 3 = 111 bytes, and the buffer holds
    // stride × height.
    const std::size_t stride = cinfo.output_width * static_cast<std::size_t>(cinfo.output_components);
    image.pixels.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.pixels.data() + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

std::vector<std::uint8_t> pattern(int width, int height, int channels)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const bool edge = (x / 8 + y / 8) % 3 == 0;
                pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]
                    = static_cast<std::uint8_t>(edge ? 255 - 40 * c : (x * 255 / width + y * (c + 1) * 50 / height) & 0xff);
            }
        }
    }
    return pixels;
}

// Compresses the pixels; `set_up` chooses the colour space after the defaults are set.
template<typename SetUp>
std::string encode(const std::vector<std::uint8_t>& pixels, int width, int height, int channels,
    J_COLOR_SPACE in_color_space, Encoding encoding, SetUp set_up)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr error {};
    cinfo.err = jpeg_std_error(&error);
    error.error_exit = abort_on_error;
    jpeg_create_compress(&cinfo);
    // jpeg_mem_dest allocates with malloc and fills in buffer and size as compression finishes, so
    // both are read only after jpeg_finish_compress and then released with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = channels;
    cinfo.in_color_space = in_color_space;
    // jpeg_set_defaults needs in_color_space already set and resets the other parameters, so
    // set_up has to come after it.
    jpeg_set_defaults(&cinfo);
    set_up(cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // jpeg_simple_progression builds its script from the component count and colour space, so it
    // must follow set_up, which may change them.
    if (encoding == Encoding::progressive || encoding == Encoding::arithmetic_progressive)
        jpeg_simple_progression(&cinfo);
    if (encoding == Encoding::arithmetic || encoding == Encoding::arithmetic_progressive
        || encoding == Encoding::arithmetic_by_component)
        cinfo.arith_code = TRUE;
    std::vector<jpeg_scan_info> scans;
    // One full-band scan per component: one component, coefficients 0 to 63, no successive
    // approximation, so the file stays sequential but non-interleaved.
    if (encoding == Encoding::baseline_by_component || encoding == Encoding::arithmetic_by_component) {
        for (int component = 0; component < cinfo.num_components; ++component)
            scans.push_back({ 1, { component }, 0, DCTSIZE2 - 1, 0, 0 });
        cinfo.scan_info = scans.data();
        cinfo.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) + cinfo.next_scanline * static_cast<std::size_t>(width * channels);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return jpeg;
}

// libjpeg's set-up of the scan whose header it read last.
ScanSetUp scan_set_up(const jpeg_decompress_struct& cinfo)
{
    ScanSetUp scan;
    // Example: 5 MCUs a row, 3 MCU rows and 1 block an MCU give 15 blocks; the product is taken in
    // 64 bits so a large declared size does not overflow it.
    scan.blocks = std::uint64_t { cinfo.MCUs_per_row } * cinfo.MCU_rows_in_scan * static_cast<unsigned>(cinfo.blocks_in_MCU);
    // A progressive scan covers Ss to Se, so a DC-only scan (0 to 0) gives 1 and an AC scan of 1
    // to 63 gives 63; a sequential scan counts all 64.
    scan.band = cinfo.progressive_mode ? static_cast<unsigned>(cinfo.Se - cinfo.Ss + 1) : DCTSIZE2;
    scan.arithmetic = cinfo.arith_code != FALSE;
    for (int i = 0; i < cinfo.comps_in_scan; ++i)
        scan.components |= 1u << cinfo.cur_comp_info[i]->component_index;
    return scan;
}

std::size_t marker_offset(const std::string& jpeg, unsigned char marker, bool last)
{
    const std::string code { '\xFF', static_cast<char>(marker) };
    const std::size_t at = last ? jpeg.rfind(code) : jpeg.find(code);
    if (at == std::string::npos) {
        (void)std::fprintf(stderr, "test fixture: no marker FF %02X\n", marker);
        std::abort();
    }
    return at;
}

}

ReferenceImage reference_decode(std::string_view jpeg)
{
    return decode(jpeg, false, false);
}

ReferenceImage reference_decode_fast(std::string_view jpeg)
{
    return decode(jpeg, false, true);
}

ReferenceImage reference_decode_cmyk(std::string_view jpeg)
{
    return decode(jpeg, true, false);
}

std::string encode_pattern(int width, int height, int channels, Encoding encoding)
{
    return encode(pattern(width, height, channels), width, height, channels,
        channels == 1 ? JCS_GRAYSCALE : JCS_RGB, encoding, [](jpeg_compress_struct&) {});
}

std::string encode_sampled_pattern(int width, int height, const std::vector<Sampling>& sampling, Encoding encoding,
    int restart_interval)
{
    const int channels = static_cast<int>(sampling.size());
    return encode(pattern(width, height, channels), width, height, channels, channels == 1 ? JCS_GRAYSCALE : JCS_RGB,
        encoding, [&](jpeg_compress_struct& cinfo) {
            for (int i = 0; i < channels; ++i) {
                cinfo.comp_info[i].h_samp_factor = sampling[static_cast<std::size_t>(i)].h;
                cinfo.comp_info[i].v_samp_factor = sampling[static_cast<std::size_t>(i)].v;
            }
            cinfo.restart_interval = static_cast<unsigned>(restart_interval);
        });
}

std::vector<ScanSetUp> libjpeg_scans(std::string_view jpeg)
{
    jpeg_decompress_struct cinfo {};
    jpeg_error_mgr error {};
    read_header(cinfo, error, jpeg);
    // Buffered-image mode is what lets the loop stop at each scan header; a single-scan file is
    // read normally and only its one scan is recorded.
    cinfo.buffered_image = jpeg_has_multiple_scans(&cinfo);
    jpeg_start_decompress(&cinfo);
    std::vector<ScanSetUp> scans { scan_set_up(cinfo) };
    if (cinfo.buffered_image) {
        for (int status = 0; status != JPEG_REACHED_EOI;) {
            // JPEG_REACHED_SOS means libjpeg has just read the next scan's header, the moment its
            // scan state can be copied.
            status = jpeg_consume_input(&cinfo);
            if (status == JPEG_REACHED_SOS)
                scans.push_back(scan_set_up(cinfo));
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return scans;
}

std::string segment(unsigned char marker, std::string_view parameters)
{
    // The length counts its own two bytes but not the marker: 4 parameter bytes give length 6,
    // written big-endian as 00 06.
    const std::size_t length = parameters.size() + 2;
    std::string bytes { '\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF) };
    return bytes.append(parameters);
}

std::string last_scan(const std::string& jpeg)
{
    const std::size_t scan = marker_offset(jpeg, 0xDA, true);
    return jpeg.substr(scan, marker_offset(jpeg, 0xD9, true) - scan);
}

std::string inserted_before_scan(std::string jpeg, int scan, std::string_view bytes)
{
    std::size_t at = marker_offset(jpeg, 0xDA, false);
    // Searching from two bytes past the current SOS finds the next one, so scan 2 takes two
    // searches after the first.
    for (int i = 0; i < scan; ++i)
        at = jpeg.find("\xFF\xDA", at + 2);
    if (at == std::string::npos) {
        (void)std::fprintf(stderr, "test fixture: no scan %d\n", scan);
        std::abort();
    }
    jpeg.insert(at, bytes);
    return jpeg;
}

std::string encode_rgb(const std::vector<std::uint8_t>& pixels, int width, int height, Encoding encoding)
{
    return encode(pixels, width, height, 3, JCS_RGB, encoding, [](jpeg_compress_struct&) {});
}

std::string encode_ink_pattern(int width, int height, Ink ink, Encoding encoding)
{
    return encode(pattern(width, height, 4), width, height, 4, JCS_CMYK, encoding, [ink](jpeg_compress_struct& cinfo) {
        // jpeg_set_colorspace replaces the components libjpeg set up, so the stored space becomes
        // YCCK or CMYK while the input stays CMYK; only the plain variant leaves out the marker.
        jpeg_set_colorspace(&cinfo, ink == Ink::adobe_ycck ? JCS_YCCK : JCS_CMYK);
        cinfo.write_Adobe_marker = ink != Ink::plain_cmyk;
    });
}

std::string with_declared_size(std::string jpeg, int width, int height)
{
    // Baseline, progressive and arithmetic frames alike: precision, then height and width.
    std::size_t frame = std::string::npos;
    // The earliest match wins; a missing marker gives npos, which is never less than frame, so it
    // changes nothing.
    for (const char marker : { '\xC0', '\xC1', '\xC2', '\xC9', '\xCA' })
        if (const std::size_t at = jpeg.find(std::string { '\xFF', marker }); at < frame)
            frame = at;
    if (frame == std::string::npos) {
        (void)std::fprintf(stderr, "test fixture: no frame header\n");
        std::abort();
    }
    // After the marker (2 bytes), the length (2) and the precision (1), height and width follow
    // big-endian: 6000 becomes 0x17 and 0x70.
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width);
    return jpeg;
}

std::string with_last_scan_repeated(std::string jpeg, int copies)
{
    const std::size_t end = marker_offset(jpeg, 0xD9, true);
    const std::string last = last_scan(jpeg);
    std::string repeated;
    // The copies go just before the final EOI, so the file ends with copies + 1 identical last
    // scans.
    repeated.reserve(last.size() * static_cast<std::size_t>(copies));
    for (int i = 0; i < copies; ++i)
        repeated += last;
    jpeg.insert(end, repeated);
    return jpeg;
}
