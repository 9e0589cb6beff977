// fuzz_seeds <directory>: writes small seed inputs for the fuzz targets into
// <directory>/<target>/, to be minimised into fuzz/corpus/ by fuzz/make-seeds.
// Pictures are encoded with libjpeg in the variants a decoder must handle;
// icons, form streams and resource-list scripts are built byte by byte.

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

// Before jpeglib.h: its global `boolean` would otherwise be shadowed by the
// form value's enumerator.
#include "platform/forms/form_stream.h"

#include <jpeglib.h>

namespace {

namespace fs = std::filesystem;

// Every failure ends the whole run with status 1, so a partial seed set never looks like success.
[[noreturn]] void die(const std::string& what)
{
    std::cerr << "fuzz_seeds: " << what << std::endl;
    std::exit(1);
}

void write_file(const fs::path& path, std::string_view bytes)
{
    // A path that cannot be opened leaves the stream failed, so the single check after write
    // covers both opening and writing.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        die("cannot write " + path.string());
}

// ---- pictures ----

// Seeds come from valid settings, so a libjpeg error here is a bug in this tool.
[[noreturn]] void jpeg_abort(j_common_ptr cinfo)
{
    // libjpeg's own buffer size for one formatted message.
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    die(std::string("libjpeg: ") + message);
}

// Each value picks the horizontal and vertical factors of component 0: s444 gives 1×1, s422 gives
// 2×1, and s420 gives 2×2 (see encode).
enum class Sampling { s444,
    s422,
    s420 };

// The defaults give a baseline file with Huffman coding, 4:2:0 sampling and no restart markers.
// `stored` is the colour space written into the file, and `input` is what the pixel rows hold.
struct JpegSeed {
    const char* name;
    int width;
    int height;
    J_COLOR_SPACE input; // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
    J_COLOR_SPACE stored;
    Sampling sampling = Sampling::s420;
    bool progressive = false;
    bool arithmetic = false;
    unsigned restart_rows = 0;
    bool optimise = false;
};

std::string encode(const JpegSeed& seed)
{
    // One channel for grayscale, three for RGB, and four for anything else, which the seeds use
    // only for CMYK.
    const int channels = seed.input == JCS_GRAYSCALE ? 1 : seed.input == JCS_RGB ? 3
                                                                                 : 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(seed.width) * static_cast<std::size_t>(seed.height) * static_cast<std::size_t>(channels));
    std::size_t next = 0;
    for (int y = 0; y < seed.height; ++y)
        for (int x = 0; x < seed.width; ++x)
            for (int c = 0; c < channels; ++c) {
                // 4×4 blocks on every third diagonal get flat values: at x = 2 and y = 1, 0 + 0 =
                // 0 marks an edge, and channel c gets 250 − 60c (250, 190, 130, 70). Other pixels
                // get a gradient, so sharp boundaries sit next to smooth areas.
                const bool edge = (x / 4 + y / 4) % 3 == 0;
                // The & 0xff wraps overflowing sums. For example, with c = 3, y·160/height can add
                // up to 160 to a term of up to 255.
                pixels[next++]
                    = static_cast<std::uint8_t>(edge ? 250 - 60 * c : (x * 255 / seed.width + y * (c + 1) * 40 / seed.height) & 0xff);
            }

    jpeg_compress_struct cinfo {};
    jpeg_error_mgr error {};
    cinfo.err = jpeg_std_error(&error);
    // die never returns, so libjpeg never continues after an error it raises here.
    error.error_exit = jpeg_abort;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The memory destination allocates the buffer and grows it as needed; buffer and size hold the
    // final file after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(seed.width);
    cinfo.image_height = static_cast<JDIMENSION>(seed.height);
    cinfo.input_components = channels;
    cinfo.in_color_space = seed.input;
    // jpeg_set_defaults needs in_color_space already set. jpeg_set_colorspace rewrites the
    // per-component settings, so the sampling factors are changed only after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, seed.stored);
    // TRUE keeps the quantisation tables within baseline limits at quality 75.
    jpeg_set_quality(&cinfo, 75, TRUE);
    // A single grayscale component has no subsampling to choose.
    if (cinfo.num_components > 1) {
        const int h = seed.sampling == Sampling::s444 ? 1 : 2;
        const int v = seed.sampling == Sampling::s420 ? 2 : 1;
        cinfo.comp_info[0].h_samp_factor = h;
        cinfo.comp_info[0].v_samp_factor = v;
        // Component 3 (K in CMYK or YCCK) is sampled like component 0. Components 1 and 2 keep
        // what jpeg_set_colorspace gave them, so for ycck.jpg components 0 and 3 are 2×2 while the
        // others stay as set.
        if (cinfo.num_components == 4) {
            cinfo.comp_info[3].h_samp_factor = h;
            cinfo.comp_info[3].v_samp_factor = v;
        }
    }
    if (seed.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = seed.arithmetic ? TRUE : FALSE;
    cinfo.optimize_coding = seed.optimise ? TRUE : FALSE;
    // The number of MCU rows between restart markers; 0 means none.
    cinfo.restart_in_rows = static_cast<int>(seed.restart_rows);
    jpeg_start_compress(&cinfo, TRUE);
    const auto stride = static_cast<std::size_t>(seed.width) * static_cast<std::size_t>(channels);
    while (cinfo.next_scanline < cinfo.image_height) {
        // next_scanline times the packed row length finds the row, since the buffer has no
        // padding.
        JSAMPROW row = pixels.data() + cinfo.next_scanline * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied out before the library-allocated buffer is released with free.
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return jpeg;
}

// The offset of the first marker of that code, or npos.
std::size_t find_marker(std::string_view jpeg, std::uint8_t code)
{
    // Returns the first 0xFF byte followed by the code. The seeds only look up markers that appear
    // in the headers, before any scan data.
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (static_cast<std::uint8_t>(jpeg[i]) == 0xff && static_cast<std::uint8_t>(jpeg[i + 1]) == code)
            return i;
    return std::string_view::npos;
}

void write_pictures(const fs::path& dir)
{
    // Fields follow JpegSeed's order. Sizes such as 17×9, 19×11 and 33×1 are not multiples of the
    // block size, so the edge blocks are partial.
    const JpegSeed seeds[] = {
        { "colour.jpg", 24, 16, JCS_RGB, JCS_YCbCr },
        { "colour-444.jpg", 17, 9, JCS_RGB, JCS_YCbCr, Sampling::s444 },
        { "colour-422.jpg", 19, 11, JCS_RGB, JCS_YCbCr, Sampling::s422 },
        { "colour-rgb.jpg", 8, 8, JCS_RGB, JCS_RGB, Sampling::s444 },
        { "gray.jpg", 20, 12, JCS_GRAYSCALE, JCS_GRAYSCALE },
        { "progressive.jpg", 24, 16, JCS_RGB, JCS_YCbCr, Sampling::s420, true },
        { "progressive-gray.jpg", 16, 16, JCS_GRAYSCALE, JCS_GRAYSCALE, Sampling::s420, true },
        { "arithmetic.jpg", 24, 16, JCS_RGB, JCS_YCbCr, Sampling::s420, false, true },
        { "arithmetic-progressive.jpg", 16, 24, JCS_RGB, JCS_YCbCr, Sampling::s420, true, true },
        { "restarts.jpg", 32, 32, JCS_RGB, JCS_YCbCr, Sampling::s420, false, false, 1 },
        { "optimised.jpg", 24, 16, JCS_RGB, JCS_YCbCr, Sampling::s420, false, false, 0, true },
        { "cmyk.jpg", 16, 8, JCS_CMYK, JCS_CMYK, Sampling::s444 },
        { "ycck.jpg", 16, 16, JCS_CMYK, JCS_YCCK },
        { "one-pixel.jpg", 1, 1, JCS_RGB, JCS_YCbCr },
        { "one-pixel-gray.jpg", 1, 1, JCS_GRAYSCALE, JCS_GRAYSCALE },
        { "one-row.jpg", 33, 1, JCS_RGB, JCS_YCbCr },
    };
    for (const JpegSeed& seed : seeds)
        write_file(dir / seed.name, encode(seed));

    // Damaged files: each shows one way a file goes wrong.
    const std::string base = encode(seeds[0]);
    // Keeps the first two thirds of the bytes; for a 600-byte file, 400 bytes are kept.
    write_file(dir / "truncated-in-scan.jpg", std::string_view(base).substr(0, base.size() * 2 / 3));
    const std::size_t sos = find_marker(base, 0xda);
    // Half the offset of the SOS marker, so the cut falls among the header segments before the
    // scan.
    write_file(dir / "truncated-in-header.jpg", std::string_view(base).substr(0, sos / 2));
    write_file(dir / "soi-only.jpg", "\xff\xd8");
    // Drops the last two bytes, which are where the encoder ends the file with its EOI marker.
    std::string no_eoi = base.substr(0, base.size() - 2);
    write_file(dir / "no-eoi.jpg", no_eoi);
    std::string flipped = base;
    // XORs every 7th byte starting 20 bytes past SOS; with SOS at 300, these are bytes 320, 327,
    // 334 and so on. The loop stops before the last two bytes so EOI stays intact.
    for (std::size_t i = sos + 20; i < flipped.size() - 2; i += 7)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    write_file(dir / "damaged-scan.jpg", flipped);
    const std::string progressive = encode(seeds[5]);
    // Half of a progressive file, so the later scans that refine the image are missing.
    write_file(dir / "progressive-truncated.jpg", std::string_view(progressive).substr(0, progressive.size() / 2));

    // SOF0 is marker, length, precision, then height and width big-endian.
    std::string huge = base;
    const std::size_t sof = find_marker(huge, 0xc0);
    // The baseline Huffman seed is expected to use SOF0, and the offsets below depend on finding
    // it.
    if (sof == std::string::npos)
        die("no SOF0 in the baseline seed");
    // 0xFFDC is 65500, written big-endian into both height and width.
    huge[sof + 5] = '\xff';
    huge[sof + 6] = '\xdc';
    huge[sof + 7] = '\xff';
    huge[sof + 8] = '\xdc';
    write_file(dir / "declares-65500x65500.jpg", huge);
    std::string zero_width = base;
    // Zeroes only the width bytes; the height stays as encoded.
    zero_width[sof + 7] = 0;
    zero_width[sof + 8] = 0;
    write_file(dir / "declares-zero-width.jpg", zero_width);
}

// ---- icons ----

void put_le(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// Always four bytes with the most significant first, as PNG lengths, sizes and CRCs need.
void put_be(std::string& out, std::uint32_t value)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// The CRC-32 that PNG puts after each chunk: starts from all ones, processes bit by bit with the
// reflected polynomial, and complements the result.
std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xffffffff;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320 : crc >> 1;
    }
    return ~crc;
}

// The length field counts only the data; the CRC covers the type and the data, but not the length.
void put_chunk(std::string& png, std::string_view type, std::string_view data)
{
    put_be(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type) + std::string(data);
    png += body;
    put_be(png, crc32(body));
}

std::string ihdr(std::uint32_t width, std::uint32_t height)
{
    // Width and height, followed by five bytes, for the 13 bytes of data an IHDR chunk holds.
    std::string data;
    put_be(data, width);
    put_be(data, height);
    data += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    return data;
}

// Only the header chunks: an icon reader looks no further, and a 256 x 256
// image's pixels would make the seed large.
std::string png_header(std::uint32_t width, std::uint32_t height)
{
    std::string out = "\x89PNG\r\n\x1a\n";
    put_chunk(out, "IHDR", ihdr(width, height));
    put_chunk(out, "IEND", "");
    return out;
}

// A real RGBA PNG, its pixels in one stored (uncompressed) deflate block.
std::string png(std::uint32_t width, std::uint32_t height)
{
    std::string raw;
    // Each row is a filter byte of 0 followed by RGBA pixels. A 2×2 image gives 2·(1 + 8) = 18 raw
    // bytes.
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < width; ++x)
            raw += std::string { static_cast<char>(x * 40), static_cast<char>(y * 40), '\x80', '\xff' };
    }
    // A stored block's length field has 16 bits. The 5×3 seed needs only 3·(1 + 20) = 63 bytes.
    if (raw.size() > 0xffff)
        die("seed PNG too large for one stored block");
    std::string zlib = "\x78\x01";
    // The deflate block header byte for a final block that is stored without compression.
    zlib.push_back(1);
    put_le(zlib, static_cast<std::uint32_t>(raw.size()), 2);
    // LEN followed by its ones' complement NLEN; for 18 bytes these are 0x0012 and 0xFFED.
    put_le(zlib, static_cast<std::uint32_t>(~raw.size() & 0xffff), 2);
    zlib += raw;
    // Adler-32 of the raw rows, modulo 65521, written big-endian as the zlib trailer.
    std::uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    put_be(zlib, b << 16 | a);

    std::string out = "\x89PNG\r\n\x1a\n";
    put_chunk(out, "IHDR", ihdr(width, height));
    put_chunk(out, "IDAT", zlib);
    put_chunk(out, "IEND", "");
    return out;
}

// A 32-bit DIB: header, bottom-up BGRA rows, then the AND mask (rows padded to 4 bytes).
std::string dib(std::uint32_t width, std::uint32_t height)
{
    std::string out;
    put_le(out, 40, 4);
    put_le(out, width, 4);
    // Icon DIBs declare twice the image height, because the colour rows are followed by the AND
    // mask.
    put_le(out, height * 2, 4);
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, 0, 4);
    // Fills the remaining header fields with zeros, so 4+4+4+2+2+4+20 makes the 40 bytes that
    // biSize declares.
    out.append(20, '\0');
    for (std::uint32_t i = 0; i < width * height; ++i)
        out += std::string { static_cast<char>(i * 7), static_cast<char>(i * 13), static_cast<char>(i * 29), '\xff' };
    // One mask bit per pixel, with rows padded to 4 bytes: width 3 gives (3+31)/32·4 = 4 bytes per
    // row. dib(1,1) therefore totals 40 + 4 + 4 = 48 bytes.
    out.append(std::size_t { (width + 31) / 32 } * 4 * height, '\0');
    return out;
}

// The width and height go into the directory entry, and the data's own size can disagree with
// them, which the damaged seeds rely on.
struct IconImage {
    std::uint32_t width;
    std::uint32_t height;
    std::string data;
};

std::string icon(const std::vector<IconImage>& images)
{
    std::string out;
    put_le(out, 0, 2);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(images.size()), 2);
    // Data starts after the 6-byte header and 16 bytes per entry; with two images, the first
    // begins at 38.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const IconImage& image : images) {
        // Only the low byte is stored, so 256 is written as 0.
        out.push_back(static_cast<char>(image.width & 0xff));
        out.push_back(static_cast<char>(image.height & 0xff));
        // The fixed entry fields between the height and the data size, the same for every image.
        out += std::string("\x00\x00\x01\x00\x20\x00", 6);
        put_le(out, static_cast<std::uint32_t>(image.data.size()), 4);
        put_le(out, offset, 4);
        offset += static_cast<std::uint32_t>(image.data.size());
    }
    for (const IconImage& image : images)
        out += image.data;
    return out;
}

void write_icons(const fs::path& dir)
{
    write_file(dir / "dib-1x1.ico", icon({ { 1, 1, dib(1, 1) } }));
    write_file(dir / "dib-3x2.ico", icon({ { 3, 2, dib(3, 2) } }));
    write_file(dir / "png-2x2.ico", icon({ { 2, 2, png(2, 2) } }));
    // Only IHDR and IEND are present, so the 256×256 entry stays a few dozen bytes.
    write_file(dir / "png-256.ico", icon({ { 256, 256, png_header(256, 256) } }));
    write_file(dir / "mixed.ico", icon({ { 4, 4, dib(4, 4) }, { 5, 3, png(5, 3) }, { 1, 1, dib(1, 1) } }));

    // Damaged: each shows one way an icon file goes wrong.
    std::string more_entries = icon({ { 1, 1, dib(1, 1) } });
    // Byte 4 is the low byte of the image count, so the header claims three entries while only one
    // entry and its 48 data bytes follow.
    more_entries[4] = 3;
    write_file(dir / "count-beyond-entries.ico", more_entries);
    std::string far_offset = icon({ { 1, 1, dib(1, 1) } });
    // Bytes 18 to 21 are the first entry's data offset (6 bytes of header plus 12 into the entry).
    // 0xFFFFFFF0 plus the 48-byte size passes 2^32.
    far_offset.replace(18, 4, "\xf0\xff\xff\xff", 4);
    write_file(dir / "offset-wraps.ico", far_offset);
    // The entry says 4×4, while the PNG's IHDR says 2×2.
    write_file(dir / "png-size-differs.ico", icon({ { 4, 4, png(2, 2) } }));
    write_file(dir / "dib-size-differs.ico", icon({ { 2, 2, dib(3, 3) } }));
    // The 120-byte 4×4 DIB is cut to 60 bytes: its 40-byte header plus 20 of its 64 pixel bytes.
    write_file(dir / "dib-short.ico", icon({ { 4, 4, dib(4, 4).substr(0, 60) } }));
    // A six-byte header that counts one image but has no directory entry after it.
    write_file(dir / "header-only.ico", std::string("\0\0\1\0\1\0", 6));
}

// ---- form streams ----

TFormProperty prop(std::string name, TFormValue value)
{
    return { std::move(name), std::move(value) };
}

// A TForm1 node named Form1. image and button below build the Image1 and Button1 nodes that the
// fuzz target requires.
TFormNode form(std::vector<TFormNode> children, std::vector<TFormProperty> properties = {})
{
    return { "TForm1", "Form1", std::move(properties), std::move(children) };
}

TFormNode image(std::vector<TFormProperty> properties = {})
{
    return { "TImage", "Image1", std::move(properties), {} };
}

TFormNode button(std::vector<TFormProperty> properties = {})
{
    return { "TButton", "Button1", std::move(properties), {} };
}

void write_forms(const fs::path& dir)
{
    const std::vector<std::pair<const char*, TFormNode>> trees = {
        { "every-value-type.bin",
            form({ image({ prop("AutoSize", TFormValue::of_boolean(true)), prop("Stretch", TFormValue::of_boolean(false)),
                       prop("Width", TFormValue::of_integer(300)), prop("Height", TFormValue::of_integer(70000)) }),
                     button({ prop("Caption", TFormValue::of_string("\xd0\x97\xd0\xb0")),
                         prop("OnClick", TFormValue::of_identifier("Button1Click")),
                         prop("Left", TFormValue::of_integer(-5)) }) },
                { prop("Caption", TFormValue::of_string(std::string(300, 'c'))),
                    prop("Position", TFormValue::of_identifier("poScreenCenter")),
                    prop("Left", TFormValue::of_integer(-40000)) }) },
        { "without-button.bin", form({ image() }) },
        { "without-image.bin", form({ button() }) },
        { "unknown-class.bin", form({ image(), button(), { "TEdit", "Edit1", {}, {} } }) },
        { "unknown-property.bin", form({ image({ prop("Colour", TFormValue::of_integer(1)) }), button() }) },
        { "unknown-method.bin", form({ image(), button({ prop("OnClick", TFormValue::of_identifier("Nothing")) }) }) },
        { "wrong-value-type.bin", form({ image(), button({ prop("Caption", TFormValue::of_integer(5)) }) }) },
        { "nested-control.bin", form({ image(), { "TButton", "Button1", {}, { image() } } }) },
        { "field-of-other-type.bin", form({ { "TButton", "Image1", {}, {} }, button() }) },
        { "other-form-class.bin", { "TForm2", "Form2", {}, { image(), button() } } },
        { "sets.bin",
            form({ image({ prop("Anchors", TFormValue::of_set({ "akLeft", "akTop", "akRight", "akBottom" })) }),
                     button({ prop("Anchors", TFormValue::of_set({})) }) },
                { prop("BorderIcons", TFormValue::of_set({ "biSystemMenu", "biHelp" })) }) },
        { "unknown-set-element.bin",
            form({ image(), button() }, { prop("BorderIcons", TFormValue::of_set({ "biSystemMenu", "biClose" })) }) },
    };
    for (const auto& [name, tree] : trees)
        write_file(dir / name, write_form_stream(tree));

    // Each integer type's edges, where the writer changes the type it picks.
    std::vector<TFormProperty> edges;
    // Each pair straddles the signed 8-bit or 16-bit range, and the last two are the 32-bit
    // extremes.
    for (const std::int32_t value : { 127, 128, -128, -129, 32767, 32768, -32768, -32769, INT32_MAX, INT32_MIN })
        edges.push_back(prop("Tag", TFormValue::of_integer(value)));
    write_file(dir / "integer-edges.bin", write_form_stream(form({ image(), button() }, std::move(edges))));

    TFormNode deep { "TPanel", "P", {}, {} };
    // Starting from one node, k_form_max_depth − 1 wraps give k_form_max_depth nested levels; a
    // limit of 3 would give P2 holding P1, which holds P.
    for (int level = 1; level < k_form_max_depth; ++level)
        deep = { "TPanel", "P" + std::to_string(level), {}, { std::move(deep) } };
    write_file(dir / "deepest-nesting.bin", write_form_stream(deep));
    // The signature alone, with no node after it.
    write_file(dir / "signature-only.bin", "TPF0");
}

// ---- resource-list scripts ----
// Each byte string drives the resource_list target: an operation byte (add,
// find, remove by value modulo 3), then its operands.

struct Script {
    std::string bytes;

    // Writes op 0, the name index and flips, the type with a one-byte length, the piece count, and
    // each piece with a one-byte length.
    Script& add(std::uint8_t name, std::uint8_t flips, std::string_view type, const std::vector<std::string_view>& pieces)
    {
        bytes.push_back(0);
        put_name(name, flips);
        bytes.push_back(static_cast<char>(type.size()));
        bytes += type;
        bytes.push_back(static_cast<char>(pieces.size()));
        for (std::string_view piece : pieces) {
            bytes.push_back(static_cast<char>(piece.size()));
            bytes += piece;
        }
        return *this;
    }
    Script& find(std::uint8_t name, std::uint8_t flips)
    {
        bytes.push_back(1);
        put_name(name, flips);
        return *this;
    }
    // Op 2 followed by the raw index byte; the script does not check it against what was added.
    Script& remove(std::uint8_t which)
    {
        bytes.push_back(2);
        bytes.push_back(static_cast<char>(which));
        return *this;
    }
    // Op 1 like find, but the length byte has its high bit set, where find puts a name index, and
    // the name's bytes follow.
    Script& raw_name_find(std::string_view name)
    {
        bytes.push_back(1);
        bytes.push_back(static_cast<char>(0x80 | name.size()));
        bytes += name;
        return *this;
    }

private:
    void put_name(std::uint8_t name, std::uint8_t flips)
    {
        bytes.push_back(static_cast<char>(name));
        bytes.push_back(static_cast<char>(flips));
    }
};

void write_scripts(const fs::path& dir)
{
    // Name indexes follow the target's table: 0 Leopard, 1 leopard, 2 LEOPARD,
    // 3 Leopar, 4 Leopards, 8 "", 9 a, 10 A, 11 @, 12 [, 15 é, 16 É.
    write_file(dir / "add-and-find.bin", Script().add(0, 0, "jpg", { "ab", "", "cd" }).find(2, 0).find(3, 0).bytes);
    write_file(dir / "duplicate-names.bin",
        Script().add(0, 0, "JPG", { "1" }).add(1, 0, "rcdata", { "2" }).add(2, 0, "Ico", { "3" }).find(0, 0xff).bytes);
    write_file(dir / "remove-first-of-duplicates.bin",
        Script().add(0, 0, "a", { "1" }).add(1, 0, "b", { "2" }).find(0, 0).remove(0).find(2, 0).remove(0).find(0, 0).bytes);
    write_file(dir / "no-pieces.bin", Script().add(9, 0, "x", {}).find(10, 0).add(9, 0, "", { "" }).find(10, 0).bytes);
    write_file(dir / "prefixes.bin",
        Script().add(4, 0, "t", { "s" }).add(3, 0, "t", { "p" }).add(0, 0, "t", { "m" }).find(3, 0).find(0, 0).find(4, 0).bytes);
    write_file(dir / "letters-beside-ascii.bin",
        Script().add(11, 0, "t", { "@" }).add(12, 0, "t", { "[" }).add(15, 0, "t", { "e" }).find(16, 0).find(9, 0).find(12, 0).bytes);
    // The empty name is looked up once by index 8 and once as raw bytes of length zero.
    write_file(dir / "empty-name.bin", Script().add(8, 0, "t", { "e" }).find(8, 0).raw_name_find("").remove(0xff).bytes);
    write_file(dir / "add-after-find.bin",
        Script().add(9, 0, "t", { "1" }).find(9, 0).add(10, 0, "u", { "2", "3" }).add(0, 0, "v", { "4" }).remove(0).find(10, 0).find(0, 0).bytes);
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
        die("usage: fuzz_seeds <directory>");
    const fs::path root = argv[1];
    // Each target's seeds go into a subdirectory with that target's name.
    const std::array<std::pair<const char*, void (*)(const fs::path&)>, 4> writers { {
        { "picture", write_pictures },
        { "icon", write_icons },
        { "form", write_forms },
        { "resource_list", write_scripts },
    } };
    for (const auto& [target, write] : writers) {
        // Existing directories are kept, and the throwing overload stops the run if one cannot be
        // made. Earlier seeds with the same names are overwritten.
        fs::create_directories(root / target);
        write(root / target);
    }
    return 0;
}
