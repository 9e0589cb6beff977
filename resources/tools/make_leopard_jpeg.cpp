// make_leopard_jpeg: builds resources/leopard.jpg from the rendered drawing.
//
//   make_leopard_jpeg picture.png out.jpg
//
// The file has a fixed byte layout (the program embeds it and its tests know
// the offsets), so libjpeg only supplies the entropy-coded data; every marker
// segment in front of it is written here, in our order:
//   SOI, APP1 Exif, APP13 resources, APP1 XMP, APP14, DQT (both tables),
//   SOF0, DRI, DHT (all four tables), SOS, entropy data, EOI.
// The entropy length is hit by choosing the quality, then nudging single
// quantisation entries between two neighbouring quality levels; the last few
// bytes are 0xFF fill before EOI. Metadata blocks get their exact lengths from
// embedded thumbnails whose size/quality is searched, topped up with 0xFF fill
// before the thumbnail's own EOI.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Target layout.
constexpr int kWidth = 142;
constexpr int kHeight = 128;
// The sizes add up as: SOI (2), then each segment's 2 marker bytes plus its length, then
// kEntropyLen, then EOI (2). For example 18893 + 20069 = 38962 is the EOI offset, and 38962 + 2 =
// 38964.
constexpr size_t kFileSize = 38964;
constexpr size_t kExifLen = 6294;  // segment lengths include the 2 length bytes
constexpr size_t kResLen = 8398;
constexpr size_t kXmpLen = 3584;
constexpr size_t kAdobeLen = 14;
// Each length follows from its contents. DQT: 2 + 2×(1+64) = 132. SOF0: 2 + 6 + 3×3 = 17. DHT: 2 +
// 4×17 + 12 + 12 + 162 + 162 = 418. SOS: 2 + 1 + 3×2 + 3 = 12.
constexpr size_t kDqtLen = 132;
constexpr size_t kSofLen = 17;
constexpr size_t kDriLen = 4;
constexpr size_t kDhtLen = 418;
constexpr size_t kSosLen = 12;
// Counts everything between SOS and EOI: libjpeg's coded data, its restart markers, and the 0xFF
// fill bytes appended after it.
constexpr size_t kEntropyLen = 20069;
// 2 (SOI) + 6296 + 8400 + 3586 + 16 + 134 + 19 + 6 + 420 + 14 = 18893, i.e. every header segment
// including its two marker bytes.
constexpr size_t kEntropyStart = 18893;
constexpr size_t kEoiOffset = 38962;
// Upper bound on fill bytes. main rejects a fitted entropy that is 16 or more bytes short, and
// verify requires fewer than this many fill bytes.
constexpr size_t kMaxFill = 16;

const char* const kTitle = "Snow-leopard cub";
const char* const kDescription =
    "Snow-leopard cub, head and shoulders, facing the viewer";
const char* const kSoftware = "Resource";
const char* const kExifDate = "2026:12:15 00:00:00";
const char* const kXmpDate = "2026-12-15T00:00:00";

// stdout is flushed first so the layout table already printed appears before the error; exit
// status 1 distinguishes failures from the usage error (2).
[[noreturn]] void die(const std::string& msg) {
    // On the way out: nothing to do if these fail.
    (void)std::fflush(stdout);
    (void)std::fprintf(stderr, "make_leopard_jpeg: %s\n", msg.c_str());
    std::exit(1);
}

// Pixels are row-major with 3 bytes per pixel, so pixel (x, y) starts at (y*w + x)*3.
struct Image {
    int w = 0, h = 0;
    Bytes rgb;  // w*h*3
};

// Uses libpng's simplified API: begin_read fills in the size and source format, and finish_read
// converts to packed 8-bit RGB.
Image read_png_on_white(const char* path) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path)) die(std::string("cannot read ") + path);
    // Must be set between begin_read and finish_read, because finish_read converts to whatever
    // format is set at that point.
    img.format = PNG_FORMAT_RGB;  // composes any alpha onto the background below
    Image out;
    out.w = static_cast<int>(img.width);
    out.h = static_cast<int>(img.height);
    // PNG_IMAGE_SIZE is computed from the format just set, so this gives w*h*3 bytes.
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    png_color white = {255, 255, 255};
    // A row stride of 0 means tightly packed rows. The white background is what alpha is blended
    // onto, because the RGB format has no alpha channel.
    if (!png_image_finish_read(&img, &white, out.rgb.data(), 0, nullptr))
        die(std::string("cannot decode ") + path);
    return out;
}

// Area-average downscale; thumbnails only ever shrink.
Image downscale(const Image& src, int w, int h) {
    Image dst;
    dst.w = w;
    dst.h = h;
    dst.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    // Each output pixel covers an sx by sy box of source pixels. For 142 to 100, sx = 1.42, so x =
    // 1 covers source 1.42..2.84: pixel 1 has weight 0.58 and pixel 2 has weight 0.84.
    const double sx = static_cast<double>(src.w) / w, sy = static_cast<double>(src.h) / h;
    for (int y = 0; y < h; ++y) {
        const double y0 = y * sy, y1 = y0 + sy;
        for (int x = 0; x < w; ++x) {
            const double x0 = x * sx, x1 = x0 + sx;
            double acc[3] = {0, 0, 0}, area = 0;
            // Starts at the pixel containing the box's left or top edge. Edge pixels get only the
            // fraction of them that lies inside the box, through wx and wy.
            for (int yy = static_cast<int>(y0); yy < src.h && yy < y1; ++yy) {
                const double wy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
                for (int xx = static_cast<int>(x0); xx < src.w && xx < x1; ++xx) {
                    const double wx = std::min<double>(xx + 1, x1) - std::max<double>(xx, x0);
                    const double wgt = wx * wy;
                    const uint8_t* p = &src.rgb[(static_cast<size_t>(yy) * src.w + xx) * 3];
                    for (int c = 0; c < 3; ++c) acc[c] += wgt * p[c];
                    area += wgt;
                }
            }
            // Dividing by the summed weight normalises the box. Adding 0.5 before truncation
            // rounds to nearest.
            for (int c = 0; c < 3; ++c)
                dst.rgb[(static_cast<size_t>(y) * w + x) * 3 + c] =
                    static_cast<uint8_t>(acc[c] / area + 0.5);  // NOLINT(bugprone-incorrect-roundings): never negative; the committed picture was made so
        }
    }
    return dst;
}

// ---------------------------------------------------------------- libjpeg

struct ErrMgr {
    // pub must stay the first member. libjpeg only sees &pub, and the callbacks cast cinfo->err
    // back to ErrMgr*, which relies on pub sitting at offset 0.
    jpeg_error_mgr pub;
    jmp_buf jump;
    int warnings = 0;
    char last[JMSG_LENGTH_MAX] = {0};
};

// Keeps the formatted text in last for the caller, then jumps back to the setjmp in encode or
// decode_check instead of returning, because libjpeg cannot continue after an error.
void on_error(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrMgr*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->last);
    longjmp(e->jump, 1);  // NOLINT(cert-err52-cpp): libjpeg reports errors by calling back; only plain data lives across the jump
}

// Replaces libjpeg's default message output. Warnings are counted so decode_check can require zero
// of them, and the text of the latest one ends up in last.
void on_message(j_common_ptr cinfo, int level) {
    auto* e = reinterpret_cast<ErrMgr*>(cinfo->err);
    if (level < 0) {  // warnings only; trace messages are ignored
        ++e->warnings;
        (*cinfo->err->format_message)(cinfo, e->last);
    }
}

struct QTables {
    unsigned int t[2][64];  // natural (row-major) order
};

// Builds a throwaway compressor only to read the two standard tables that jpeg_set_quality scales
// for this quality. Nothing is encoded, and the struct is destroyed before returning.
QTables quality_tables(int quality) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    c.in_color_space = JCS_RGB;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    // TRUE forces baseline, so every entry is clamped to 1..255 and fits the 8-bit DQT tables that
    // verify expects.
    jpeg_set_quality(&c, quality, TRUE);
    QTables q;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 64; ++k) q.t[i][k] = c.quant_tbl_ptrs[i]->quantval[k];
    jpeg_destroy_compress(&c);
    return q;
}

struct EncodeOpts {
    bool full_chroma = true;  // 1x1 sampling for all components
    bool jfif = false;
    int restart_rows = 0;
};

// Compresses img into a malloc'd memory buffer using exactly the given tables and standard Huffman
// tables. On any libjpeg error it exits through die.
Bytes encode(const Image& img, const QTables& q, const EncodeOpts& o) {
    jpeg_compress_struct c;
    ErrMgr err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error;
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    if (setjmp(err.jump)) die(std::string("libjpeg: ") + err.last);  // NOLINT(cert-err52-cpp): libjpeg reports errors by calling back; only plain data lives across the jump
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buf, &len);
    c.image_width = static_cast<JDIMENSION>(img.w);
    c.image_height = static_cast<JDIMENSION>(img.h);
    c.in_color_space = JCS_RGB;
    c.input_components = 3;
    // The order matters: set_defaults installs quality-75 tables and default sampling. The custom
    // tables, coding options and sampling factors must be set after it, or they would be
    // overwritten.
    jpeg_set_defaults(&c);
    jpeg_add_quant_table(&c, 0, q.t[0], 100, TRUE);  // scale 100 = use as given
    jpeg_add_quant_table(&c, 1, q.t[1], 100, TRUE);
    c.optimize_coding = FALSE;  // keep the standard Huffman tables
    c.write_JFIF_header = o.jfif ? TRUE : FALSE;
    c.write_Adobe_marker = FALSE;
    c.restart_in_rows = o.restart_rows;
    c.dct_method = JDCT_ISLOW;
    // With full_chroma false, luma is 2x2 and chroma 1x1 (4:2:0), as used by the thumbnails. The
    // main picture uses 1x1 for all three components, which gives the 0x11 factors checked in
    // SOF0.
    const int hs = o.full_chroma ? 1 : 2;
    c.comp_info[0].h_samp_factor = hs;
    c.comp_info[0].v_samp_factor = hs;
    for (int i = 1; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // libjpeg takes non-const row pointers but only reads the input rows, so the const_cast
        // does not lead to writes into img.
        auto row = const_cast<JSAMPROW>(&img.rgb[static_cast<size_t>(c.next_scanline) * img.w * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest allocated the buffer with malloc; it is copied into a vector and then freed.
    Bytes out(buf, buf + len);
    std::free(buf);
    return out;
}

struct DecodeResult {
    bool ok = false;
    int w = 0, h = 0, warnings = 0;
    std::string message;
};

// Fully decodes data and discards the pixels. It reports whether decoding finished, the output
// size, the warning count, and the last message, without exiting on error.
DecodeResult decode_check(const Bytes& data) {
    DecodeResult r;
    jpeg_decompress_struct d;
    ErrMgr err;
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = on_error;
    err.pub.emit_message = on_message;
    // An error jumps back here with ok still false; the formatted message is returned and the
    // decompressor is torn down.
    if (setjmp(err.jump)) {  // NOLINT(cert-err52-cpp): libjpeg reports errors by calling back; only plain data lives across the jump
        r.message = err.last;
        jpeg_destroy_decompress(&d);
        return r;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    std::vector<JSAMPLE> row(static_cast<size_t>(d.output_width) * d.output_components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&d, &p, 1);
    }
    jpeg_finish_decompress(&d);
    r.ok = true;
    r.w = static_cast<int>(d.output_width);
    r.h = static_cast<int>(d.output_height);
    r.warnings = err.warnings;
    // Even on success this carries the last warning's text, or stays empty if there was none.
    r.message = err.last;
    jpeg_destroy_decompress(&d);
    return r;
}

// ---------------------------------------------------------------- parsing

struct Segment {
    int marker = 0;     // second marker byte
    size_t offset = 0;  // offset of the 0xFF
    size_t length = 0;  // JPEG length field (0 for SOI/EOI)
};

// Reads a big-endian 16-bit value, the byte order of JPEG length fields.
size_t be16(const Bytes& b, size_t at) { return (static_cast<size_t>(b[at]) << 8) | b[at + 1]; }

// Splits libjpeg's output into header segments plus the entropy-coded part
// (everything after SOS up to, not including, the final EOI).
struct Parsed {
    std::vector<Segment> segs;
    size_t entropy_begin = 0, entropy_end = 0;
};

// Expects header segments to follow each other with no gaps or fill. A length field counts itself
// but not the two marker bytes, hence at += 2 + length. Everything after SOS except the trailing
// EOI is treated as entropy data.
Parsed parse_jpeg(const Bytes& b) {
    Parsed p;
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) die("not a JPEG");
    p.segs.push_back({0xD8, 0, 0});
    size_t at = 2;
    for (;;) {
        // At least a marker and a length field must fit, otherwise the header is truncated.
        if (at + 4 > b.size() || b[at] != 0xFF) die("bad marker in header");
        Segment s{b[at + 1], at, be16(b, at + 2)};
        p.segs.push_back(s);
        at += 2 + s.length;
        if (s.marker == 0xDA) break;
    }
    p.entropy_begin = at;
    // EOI must be the last two bytes. Restart markers and fill bytes before it therefore stay
    // inside the entropy range.
    if (b[b.size() - 2] != 0xFF || b[b.size() - 1] != 0xD9) die("no EOI at the end");
    p.entropy_end = b.size() - 2;
    p.segs.push_back({0xD9, b.size() - 2, 0});
    return p;
}

// Gathers the table bodies of all DQT or DHT segments into one body, ordered
// by class and id (DQT 0, 1; DHT DC 0, DC 1, AC 0, AC 1).
Bytes merged_tables(const Bytes& b, const Parsed& p, int marker) {
    std::vector<Bytes> tables;
    for (const Segment& s : p.segs) {
        if (s.marker != marker) continue;
        // Skips the marker and length bytes; end is one past the segment's last byte.
        size_t at = s.offset + 4;
        const size_t end = s.offset + 2 + s.length;
        while (at < end) {
            size_t n;
            if (marker == 0xDB) {
                // In a DQT entry, a nonzero high nibble of the first byte means 16-bit entries
                // (128 bytes), otherwise 64 one-byte entries; the extra 1 is that byte itself.
                n = 1 + ((b[at] >> 4) ? 128 : 64);
            } else {
                // A DHT entry is the class/id byte, 16 code-length counts, and as many symbol
                // bytes as those counts add up to.
                n = 17;
                for (int k = 1; k <= 16; ++k) n += b[at + k];
            }
            tables.emplace_back(b.data() + at, b.data() + at + n);
            at += n;
        }
    }
    // Sorting on the class/id byte gives 0x00, 0x01, 0x10, 0x11, i.e. DC tables before AC tables
    // and id 0 before id 1. The sort is stable, so equal keys keep the order they had in libjpeg's
    // output.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const Bytes& x, const Bytes& y) { return x[0] < y[0]; });
    Bytes body;
    for (const Bytes& t : tables) body.insert(body.end(), t.begin(), t.end());
    return body;
}

// Returns the body (without marker and length) of the first segment with this marker, and exits if
// libjpeg wrote none.
Bytes segment_body(const Bytes& b, const Parsed& p, int marker) {
    for (const Segment& s : p.segs)
        if (s.marker == marker)
            return {b.data() + s.offset + 4, b.data() + s.offset + 2 + s.length};
    die("segment missing in libjpeg output");
}

void put16(Bytes& b, size_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void put_str(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// The length field counts its own two bytes, so the body may be at most 0xFFFD bytes.
void put_segment(Bytes& out, int marker, const Bytes& body) {
    if (body.size() + 2 > 0xFFFF) die("segment too long");
    out.push_back(0xFF);
    out.push_back(static_cast<uint8_t>(marker));
    put16(out, body.size() + 2);
    out.insert(out.end(), body.begin(), body.end());
}

// Adds `n` 0xFF fill bytes in front of the final EOI marker.
Bytes with_fill_before_eoi(Bytes jpg, size_t n) {
    // The last two bytes must be EOI. JPEG allows any marker to be preceded by 0xFF fill bytes, so
    // decoders skip them and the file grows by exactly n bytes.
    jpg.insert(jpg.end() - 2, n, 0xFF);
    return jpg;
}

// ---------------------------------------------------------------- thumbnails

struct Thumb {
    Bytes jpg;  // already padded to the wanted length
    int w = 0, h = 0, quality = 0;
    size_t fill = 0;
};

// Finds the thumbnail (size, quality) whose JPEG is the largest not above
// `want` bytes, then pads it to exactly `want`.
Thumb fit_thumbnail(const Image& src, size_t want, bool jfif) {
    Thumb best;
    size_t best_len = 0;
    EncodeOpts o;
    o.full_chroma = false;
    o.jfif = jfif;
    // Widths go down in steps of 2 from full size to 40, and the height keeps the aspect ratio
    // with rounding. For a 142x128 source, w = 100 gives h = (12800 + 71) / 142 = 90.
    for (int w = src.w; w >= 40; w -= 2) {
        const int h = (w * src.h + src.w / 2) / src.w;
        const Image small = downscale(src, w, h);
        // Only the first quality that fits is tried for each width; the best result over all
        // widths is the largest size that is not above want.
        for (int q = 95; q >= 30; --q) {
            Bytes j = encode(small, quality_tables(q), o);
            const bool fits = j.size() <= want;
            if (fits && j.size() > best_len) {
                best_len = j.size();
                best.jpg = std::move(j);
                best.w = w;
                best.h = h;
                best.quality = q;
            }
            if (fits) break;  // lower qualities only get smaller
        }
        // An exact hit needs no fill, so the search over smaller widths stops there.
        if (best_len == want) break;
    }
    if (best_len == 0) die("no thumbnail fits");
    // For example, a 2990-byte best result for want = 3000 gets 10 fill bytes before its EOI,
    // making the returned jpg exactly want bytes.
    best.fill = want - best_len;
    best.jpg = with_fill_before_eoi(std::move(best.jpg), best.fill);
    return best;
}

// ---------------------------------------------------------------- Exif

// Minimal big-endian TIFF writer for our three IFDs.
struct Tiff {
    // b starts with the TIFF header, so every offset written into the IFDs is relative to the "MM"
    // byte order mark, not to the segment's Exif prefix.
    Bytes b;
    void u16(size_t v) { put16(b, v); }
    void u32(uint32_t v) { put32(b, v); }
    // Overwrites 4 bytes that were already reserved, big-endian. Used to patch pointers once the
    // target position is known.
    void set32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    // TIFF wants IFDs and values to start at even offsets, so one zero byte is added after odd
    // lengths.
    void align() {
        if (b.size() & 1) b.push_back(0);
    }
};

enum : int { kShort = 3,
             kLong = 4,
             kAscii = 2,
             kRational = 5,
             kUndefined = 7 };

struct Entry {
    int tag, type;
    uint32_t count;
    Bytes value;  // raw big-endian value bytes
};

// Values of 4 bytes or fewer sit inline in the entry, left-justified, so the SHORT is followed by
// two zero bytes.
Entry e_short(int tag, unsigned v) {
    Bytes b;
    put16(b, v);
    b.push_back(0);
    b.push_back(0);
    return {tag, kShort, 1, b};
}
Entry e_long(int tag, uint32_t v) {
    Bytes b;
    put32(b, v);
    return {tag, kLong, 1, b};
}
Entry e_ascii(int tag, const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return {tag, kAscii, static_cast<uint32_t>(b.size()), b};
}
Entry e_rational(int tag, uint32_t n, uint32_t d) {
    Bytes b;
    put32(b, n);
    put32(b, d);
    return {tag, kRational, 1, b};
}
Entry e_undef(int tag, const Bytes& v) { return {tag, kUndefined, static_cast<uint32_t>(v.size()), v}; }

// Writes an IFD at the current (even) position and its out-of-line values
// right after it. Returns the offset of the "next IFD" field and records the
// offsets of the value slots of selected tags so pointers can be patched.
size_t write_ifd(Tiff& t, const std::vector<Entry>& entries, std::vector<std::pair<int, size_t>>* slots) {
    t.align();
    const size_t start = t.b.size();
    t.u16(entries.size());
    // Out-of-line values start right after the count (2), the 12-byte entries and the next-IFD
    // field (4). For 11 entries at offset 8 that is 8 + 2 + 132 + 4 = 146.
    size_t data_at = start + 2 + entries.size() * 12 + 4;
    std::vector<size_t> value_offsets;
    for (const Entry& e : entries) {
        t.u16(e.tag);
        t.u16(e.type);
        t.u32(e.count);
        // Records where this entry's 4-byte value field starts, so a pointer stored there can be
        // patched later.
        if (slots) slots->push_back({e.tag, t.b.size()});
        if (e.value.size() <= 4) {
            Bytes v = e.value;
            v.resize(4, 0);
            t.b.insert(t.b.end(), v.begin(), v.end());
        } else {
            t.u32(static_cast<uint32_t>(data_at));
            value_offsets.push_back(data_at);
            // Each value advances by its size rounded up to even. This matches the align after
            // each value in the second loop, so the offsets written here are where the values
            // land.
            data_at += e.value.size() + (e.value.size() & 1);
        }
    }
    const size_t next_at = t.b.size();
    t.u32(0);
    for (const Entry& e : entries)
        if (e.value.size() > 4) {
            t.b.insert(t.b.end(), e.value.begin(), e.value.end());
            t.align();
        }
    return next_at;
}

// Returns the recorded value slot of the first entry with this tag, and exits if there is none.
size_t slot_of(const std::vector<std::pair<int, size_t>>& slots, int tag) {
    for (auto& s : slots)
        if (s.first == tag) return s.second;
    die("tag slot missing");
}

// Everything of the Exif block except the thumbnail bytes.
Bytes exif_block(const Thumb* thumb, size_t thumb_len) {
    // The block size does not depend on thumb_len, because that value sits inline in IFD1.
    // exif_block(nullptr, 0) therefore gives the exact overhead around the thumbnail.
    Tiff t;
    put_str(t.b, "MM");
    t.u16(42);
    // IFD0 starts at offset 8, directly after the 8-byte TIFF header.
    t.u32(8);
    std::vector<std::pair<int, size_t>> s0, s1;
    const std::vector<Entry> ifd0 = {
        e_short(0x0100, kWidth),     // ImageWidth
        e_short(0x0101, kHeight),    // ImageLength
        e_ascii(0x010E, kTitle),     // ImageDescription
        e_short(0x0112, 1),          // Orientation: top-left
        e_rational(0x011A, 72, 1),   // XResolution
        e_rational(0x011B, 72, 1),   // YResolution
        e_short(0x0128, 2),          // ResolutionUnit: inch
        e_ascii(0x0131, kSoftware),  // Software
        e_ascii(0x0132, kExifDate),  // DateTime
        e_short(0x0213, 1),          // YCbCrPositioning: centred
        e_long(0x8769, 0),           // ExifIFD pointer, patched below
    };
    const size_t next0 = write_ifd(t, ifd0, &s0);
    t.align();
    // The Exif sub-IFD is written right after IFD0's values, so its position is only known now.
    t.set32(slot_of(s0, 0x8769), static_cast<uint32_t>(t.b.size()));
    const std::vector<Entry> exif = {
        e_undef(0x9000, Bytes{'0', '2', '3', '2'}),  // ExifVersion
        e_undef(0x9101, Bytes{1, 2, 3, 0}),          // ComponentsConfiguration: Y Cb Cr
        e_undef(0xA000, Bytes{'0', '1', '0', '0'}),  // FlashpixVersion
        e_short(0xA001, 1),                          // ColorSpace: sRGB
        e_short(0xA002, kWidth),                     // PixelXDimension
        e_short(0xA003, kHeight),                    // PixelYDimension
    };
    write_ifd(t, exif, nullptr);
    t.align();
    // IFD0's next-IFD field, remembered from write_ifd, is pointed at IFD1. The Exif sub-IFD and
    // IFD1 keep 0 as their next pointer.
    t.set32(next0, static_cast<uint32_t>(t.b.size()));  // IFD1 follows
    const std::vector<Entry> ifd1 = {
        e_short(0x0103, 6),  // Compression: JPEG thumbnail
        e_rational(0x011A, 72, 1),
        e_rational(0x011B, 72, 1),
        e_short(0x0128, 2),
        e_long(0x0201, 0),                                 // JPEGInterchangeFormat, patched below
        e_long(0x0202, static_cast<uint32_t>(thumb_len)),  // JPEGInterchangeFormatLength
    };
    write_ifd(t, ifd1, &s1);
    t.align();
    // The thumbnail bytes are appended right after IFD1, so its offset is the current end of the
    // TIFF data.
    t.set32(slot_of(s1, 0x0201), static_cast<uint32_t>(t.b.size()));
    if (thumb) t.b.insert(t.b.end(), thumb->jpg.begin(), thumb->jpg.end());
    Bytes body;
    // The explicit length keeps both NUL bytes, which a plain C string literal would cut off.
    put_str(body, std::string("Exif\0\0", 6));
    body.insert(body.end(), t.b.begin(), t.b.end());
    return body;
}

// ---------------------------------------------------------------- APP13

void put_resource(Bytes& b, int id, const Bytes& data) {
    // Each resource is signature, 16-bit id, name, 32-bit data size, then the data padded to even
    // length. The padding byte is not counted in the size field.
    put_str(b, "8BIM");
    put16(b, id);
    b.push_back(0);  // empty Pascal name, padded to even length
    b.push_back(0);
    put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
}

// Two 8-byte groups (horizontal, then vertical), 16 bytes in all.
Bytes resolution_info() {
    Bytes r;
    put32(r, 72u << 16);  // horizontal resolution, 16.16 fixed
    put16(r, 1);          // ... in pixels per inch
    put16(r, 1);          // width shown in inches
    put32(r, 72u << 16);
    put16(r, 1);
    put16(r, 1);
    return r;
}

// Each dataset is tag byte, record number, dataset number and a 16-bit length followed by the
// value.
void iptc(Bytes& b, int record, int dataset, const Bytes& v) {
    b.push_back(0x1C);
    b.push_back(static_cast<uint8_t>(record));
    b.push_back(static_cast<uint8_t>(dataset));
    put16(b, v.size());
    b.insert(b.end(), v.begin(), v.end());
}

Bytes iptc_record() {
    Bytes b;
    iptc(b, 1, 90, Bytes{0x1B, 0x25, 0x47});                                         // coded character set: UTF-8
    iptc(b, 2, 0, Bytes{0x00, 0x04});                                                // record version 4
    iptc(b, 2, 5, Bytes(kTitle, kTitle + std::strlen(kTitle)));                      // object name (title)
    iptc(b, 2, 55, Bytes{'2', '0', '2', '6', '1', '2', '1', '5'});                   // date created
    iptc(b, 2, 65, Bytes(kSoftware, kSoftware + std::strlen(kSoftware)));            // originating program
    iptc(b, 2, 120, Bytes(kDescription, kDescription + std::strlen(kDescription)));  // caption
    return b;
}

Bytes thumbnail_resource_header(const Thumb& t) {
    Bytes h;
    // Bytes per 24-bit row, rounded up to a multiple of 4. For w = 98 it gives (2352 + 31) / 32 ×
    // 4 = 296, compared with 294 unpadded.
    const uint32_t row = (static_cast<uint32_t>(t.w) * 24 + 31) / 32 * 4;
    put32(h, 1);  // JPEG, RGB
    put32(h, static_cast<uint32_t>(t.w));
    put32(h, row);
    put32(h, static_cast<uint32_t>(t.h));
    // Six 32-bit fields and two 16-bit fields make the 28-byte header that main adds to
    // res_overhead.
    put32(h, row * static_cast<uint32_t>(t.h));
    put32(h, static_cast<uint32_t>(t.jpg.size()));
    put16(h, 24);
    put16(h, 1);
    return h;
}

// Without a thumbnail this yields the fixed part of the block, which main uses to work out how
// large the thumbnail must be.
Bytes resource_block(const Thumb* thumb) {
    Bytes b;
    put_str(b, std::string("Photoshop 3.0\0", 14));
    put_resource(b, 0x03ED, resolution_info());
    put_resource(b, 0x0404, iptc_record());
    if (thumb) {
        Bytes data = thumbnail_resource_header(*thumb);
        data.insert(data.end(), thumb->jpg.begin(), thumb->jpg.end());
        put_resource(b, 0x040C, data);
    }
    return b;
}

// ---------------------------------------------------------------- XMP

Bytes xmp_block(size_t total_body) {
    // Appending '\0' as a char keeps the NUL inside the string, so the namespace is NUL-terminated
    // in the segment.
    const std::string ns = std::string("http://ns.adobe.com/xap/1.0/") + '\0';
    const std::string head =
        "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
        " <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
        "  <rdf:Description rdf:about=''\n"
        "    xmlns:dc='http://purl.org/dc/elements/1.1/'\n"
        "    xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n"
        "    xmlns:tiff='http://ns.adobe.com/tiff/1.0/'\n"
        "    xmlns:exif='http://ns.adobe.com/exif/1.0/'>\n"
        "   <dc:format>image/jpeg</dc:format>\n"
        "   <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" +
        std::string(kTitle) +
        "</rdf:li></rdf:Alt></dc:title>\n"
        "   <dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" +
        std::string(kDescription) +
        "</rdf:li></rdf:Alt></dc:description>\n"
        "   <xmp:CreatorTool>" +
        std::string(kSoftware) +
        "</xmp:CreatorTool>\n"
        "   <xmp:CreateDate>" +
        std::string(kXmpDate) +
        "</xmp:CreateDate>\n"
        "   <xmp:ModifyDate>" +
        std::string(kXmpDate) +
        "</xmp:ModifyDate>\n"
        "   <tiff:ImageWidth>142</tiff:ImageWidth>\n"
        "   <tiff:ImageLength>128</tiff:ImageLength>\n"
        "   <tiff:Orientation>1</tiff:Orientation>\n"
        "   <tiff:XResolution>72/1</tiff:XResolution>\n"
        "   <tiff:YResolution>72/1</tiff:YResolution>\n"
        "   <tiff:ResolutionUnit>2</tiff:ResolutionUnit>\n"
        "   <exif:ColorSpace>1</exif:ColorSpace>\n"
        "   <exif:PixelXDimension>142</exif:PixelXDimension>\n"
        "   <exif:PixelYDimension>128</exif:PixelYDimension>\n"
        "  </rdf:Description>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n";
    const std::string tail = "<?xpacket end='w'?>";
    if (ns.size() + head.size() + tail.size() > total_body) die("XMP packet too long");
    // The customary in-place editing room: lines of spaces.
    size_t pad = total_body - ns.size() - head.size() - tail.size();
    std::string ws;
    // pad is split into lines of at most 100 bytes, each ending in a newline. For example, 250
    // becomes 99+1, 99+1 and 49+1, so the packet is exactly total_body bytes.
    while (pad > 0) {
        const size_t line = std::min<size_t>(pad, 100);
        ws.append(line - 1, ' ');
        ws.push_back('\n');
        pad -= line;
    }
    Bytes b;
    put_str(b, ns + head + ws + tail);
    return b;
}

// ---------------------------------------------------------------- main image

struct Fitted {
    Bytes jpg;  // libjpeg's output
    QTables q;
    int quality = 0;
    size_t entropy = 0;
    int tweaks = 0;
};

// Length of the range between SOS and the final EOI, including restart markers.
size_t entropy_len(const Bytes& j) {
    const Parsed p = parse_jpeg(j);
    return p.entropy_end - p.entropy_begin;
}

// Finds quantisation tables whose entropy data comes as close as possible to kEntropyLen without
// going over, using 4:4:4 sampling and a restart interval of one MCU row.
Fitted fit_main(const Image& img) {
    EncodeOpts o;
    o.full_chroma = true;
    o.jfif = false;
    o.restart_rows = 1;
    // Highest quality whose entropy data still fits.
    int lo = -1;
    size_t lo_len = 0;
    // Higher quality means smaller quantisation steps and usually more data, so the first quality
    // from 100 downwards that fits is taken.
    for (int q = 100; q >= 50; --q) {
        const size_t n = entropy_len(encode(img, quality_tables(q), o));
        if (n <= kEntropyLen) {
            lo = q;
            lo_len = n;
            break;
        }
    }
    if (lo < 0) die("picture too detailed even at quality 50");
    // Fine tuning steps towards the tables of quality lo + 1, which cannot exist when lo is 100.
    if (lo == 100) die("picture not detailed enough: quality 100 still fits");
    const QTables hi = quality_tables(lo + 1);
    Fitted f;
    f.q = quality_tables(lo);
    f.quality = lo;
    f.entropy = lo_len;
    // Greedy: each step lowers one entry by one (never past the next quality
    // level's value), picking the step that lands nearest below the target.
    for (;;) {
        size_t best = f.entropy;
        int bi = -1, bk = -1;
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 64; ++k) {
                // Entries already at the lo + 1 value are left alone, so each entry stays between
                // the two quality levels' tables.
                if (f.q.t[i][k] <= hi.t[i][k]) continue;
                QTables t = f.q;
                --t.t[i][k];
                const size_t n = entropy_len(encode(img, t, o));
                // Only steps that stay within the target and grow the data are candidates. Among
                // them, the largest result wins, so f.entropy only ever increases.
                if (n <= kEntropyLen && n > best) {
                    best = n;
                    bi = i;
                    bk = k;
                }
            }
        // The loop ends when no single lowered entry gets closer without overshooting. Each round
        // costs up to 128 encodes.
        if (bi < 0) break;
        --f.q.t[bi][bk];
        f.entropy = best;
        ++f.tweaks;
        if (best == kEntropyLen) break;
    }
    // Encoding is deterministic, so this final encode has the entropy length f.entropy found
    // during the search.
    f.jpg = encode(img, f.q, o);
    return f;
}

// ---------------------------------------------------------------- verify

const char* marker_name(int m) {
    switch (m) {
        case 0xD8:
            return "SOI";
        case 0xE1:
            return "APP1";
        case 0xED:
            return "APP13";
        case 0xEE:
            return "APP14";
        case 0xDB:
            return "DQT";
        case 0xC0:
            return "SOF0";
        case 0xDD:
            return "DRI";
        case 0xC4:
            return "DHT";
        case 0xDA:
            return "SOS";
        case 0xD9:
            return "EOI";
        default:
            return "?";
    }
}

// Re-reads the written bytes, prints the layout and checks it against the
// fixed one. Returns the number of mismatches.
int verify(const Bytes& f) {
    // Prints a row for each segment, scans the entropy data, then compares the fixed segment
    // bodies and decodes the whole file with libjpeg. Every failed check is printed and counted.
    int bad = 0;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) {
            std::printf("  MISMATCH: %s\n", what.c_str());
            ++bad;
        }
    };
    const Parsed p = parse_jpeg(f);
    struct Want {
        int marker;
        size_t length;
    };
    // The expected segment sequence with length fields, in the order main writes them.
    const Want want[] = {{0xD8, 0}, {0xE1, kExifLen}, {0xED, kResLen}, {0xE1, kXmpLen}, {0xEE, kAdobeLen}, {0xDB, kDqtLen}, {0xC0, kSofLen}, {0xDD, kDriLen}, {0xC4, kDhtLen}, {0xDA, kSosLen}, {0xD9, 0}};
    std::printf("  #  marker      offset   length\n");
    for (size_t i = 0; i < p.segs.size(); ++i) {
        const Segment& s = p.segs[i];
        std::printf("  %-2zu %-5s FF%02X %8zu %8s\n", i + 1, marker_name(s.marker), s.marker, s.offset,
                    s.length ? std::to_string(s.length).c_str() : "-");
        if (i < sizeof want / sizeof want[0])
            expect(s.marker == want[i].marker && s.length == want[i].length,
                   "segment " + std::to_string(i + 1));
    }
    expect(p.segs.size() == sizeof want / sizeof want[0], "segment count");
    // Entropy-coded data: count restart markers and 0xFF fill bytes.
    size_t rst = 0, fill = 0, stuffed = 0;
    int next_rst = 0;
    // Scans the entropy data byte by byte, classifying each 0xFF by the byte that follows it.
    for (size_t i = p.entropy_begin; i < p.entropy_end; ++i) {
        if (f[i] != 0xFF) continue;
        // The fill byte just before EOI is followed by EOI's own 0xFF, so every fill byte is
        // counted, including the last one.
        const uint8_t n = (i + 1 < f.size()) ? f[i + 1] : 0;
        if (n == 0x00) {
            ++stuffed;
            ++i;
        } else if (n == 0xFF)
            ++fill;  // an 0xFF followed by another (or by EOI's) is fill
        else if (n >= 0xD0 && n <= 0xD7) {
            expect(n == 0xD0 + next_rst, "restart marker sequence");
            next_rst = (next_rst + 1) & 7;
            ++rst;
            ++i;
        } else
            expect(false, "stray marker in entropy data");
    }
    // This includes the fill bytes, so for the written file it must equal kEntropyLen.
    const size_t elen = p.entropy_end - p.entropy_begin;
    std::printf("  entropy-coded data  offset %zu  length %zu  (RST markers %zu, fill bytes %zu, stuffed 0xFF00 %zu)\n",
                p.entropy_begin, elen, rst, fill, stuffed);
    std::printf("  EOI offset %zu, total size %zu\n", p.entropy_end, f.size());
    expect(p.entropy_begin == kEntropyStart, "entropy start");
    expect(elen == kEntropyLen, "entropy length");
    expect(p.entropy_end == kEoiOffset, "EOI offset");
    expect(f.size() == kFileSize, "file size");
    // 128 rows form 16 MCU rows of 8 lines, and a restart marker sits between each pair, so there
    // are 15.
    expect(rst == 128 / 8 - 1, "restart marker count (one per MCU row)");
    expect(fill < kMaxFill, "fill byte count");

    // Fixed-content segments.
    const Bytes sof = segment_body(f, p, 0xC0);
    // Precision 8, height 128, width 142, then three components with 1x1 sampling. Component 1
    // uses table 0; components 2 and 3 use table 1.
    const Bytes sof_want = {8, 0, 128, 0, 142, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
    expect(sof == sof_want, "SOF0 contents");
    const Bytes sos = segment_body(f, p, 0xDA);
    // Three components with Huffman table pairs 0/0, 1/1 and 1/1, spectral range 0..63 and no
    // successive approximation, as for a baseline scan.
    const Bytes sos_want = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    expect(sos == sos_want, "SOS contents");
    const Bytes dri = segment_body(f, p, 0xDD);
    // ceil(142 / 8) = 18 MCUs make up one row, matching restart_rows = 1.
    expect(dri == Bytes({0, 18}), "DRI interval 18");
    const Bytes adobe = segment_body(f, p, 0xEE);
    // The last byte is the colour transform flag; 1 marks YCbCr data.
    expect(adobe == Bytes({'A', 'd', 'o', 'b', 'e', 0, 100, 0x40, 0, 0, 0, 1}), "APP14 contents");
    const Bytes dqt = segment_body(f, p, 0xDB);
    // Both 65-byte tables, with table 0's id byte at offset 0 and table 1's at 65.
    expect(dqt.size() == 130 && dqt[0] == 0x00 && dqt[65] == 0x01, "DQT holds tables 0 and 1");
    const Bytes dht = segment_body(f, p, 0xC4);
    {
        size_t at = 0;
        const int classes[4] = {0x00, 0x01, 0x10, 0x11};
        // The standard Huffman tables hold 12 DC and 162 AC symbols. Because optimize_coding is
        // off, the tables libjpeg writes have exactly these counts.
        const size_t counts[4] = {12, 12, 162, 162};
        for (int t = 0; t < 4 && at + 17 <= dht.size(); ++t) {
            size_t n = 0;
            for (int k = 1; k <= 16; ++k) n += dht[at + k];
            expect(dht[at] == classes[t] && n == counts[t], "DHT table " + std::to_string(t));
            at += 17 + n;
        }
        expect(at == dht.size(), "DHT length");
    }
    // The decode must run without errors or warnings and give 142x128.
    const DecodeResult d = decode_check(f);
    std::printf("  libjpeg decode: %s, %dx%d, %d warnings%s%s\n", d.ok ? "ok" : "FAILED", d.w, d.h,
                d.warnings, d.message.empty() ? "" : " - ", d.message.c_str());
    expect(d.ok && d.w == kWidth && d.h == kHeight && d.warnings == 0, "clean decode");
    return bad;
}

// Succeeds only if the file opened, every byte was written and the close succeeded.
bool write_file(const char* path, const Bytes& b) {
    FILE* fp = std::fopen(path, "wb");
    if (!fp) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), fp) == b.size();
    return std::fclose(fp) == 0 && ok;
}

}  // namespace

// Fits the main picture first, then the thumbnails that fill the metadata blocks, assembles the
// file in the fixed order, verifies it, and writes it only when no check fails.
int main(int argc, char** argv) {
    if (argc != 3) {
        (void)std::fputs("usage: make_leopard_jpeg picture.png out.jpg\n", stderr);
        return 2;
    }
    const Image img = read_png_on_white(argv[1]);
    if (img.w != kWidth || img.h != kHeight) die("picture must be 142x128");

    // Main picture.
    const Fitted fit = fit_main(img);
    const Bytes& lj = fit.jpg;
    const Parsed lp = parse_jpeg(lj);
    // Any gap of kMaxFill or more would need too many fill bytes, so the run is aborted.
    if (fit.entropy > kEntropyLen || kEntropyLen - fit.entropy >= kMaxFill)
        die("could not get close enough to the entropy length: " + std::to_string(fit.entropy));
    const size_t fill = kEntropyLen - fit.entropy;

    // Thumbnails, sized so each metadata block is exact.
    const size_t exif_overhead = exif_block(nullptr, 0).size();
    const Thumb exif_thumb = fit_thumbnail(img, kExifLen - 2 - exif_overhead, false);
    const Bytes exif = exif_block(&exif_thumb, exif_thumb.jpg.size());

    // The 4 + 2 + 2 + 4 are the thumbnail resource's signature, id, name and size fields, and 28
    // is its thumbnail header.
    const size_t res_overhead = resource_block(nullptr).size() + 4 + 2 + 2 + 4 + 28;
    size_t res_thumb_len = kResLen - 2 - res_overhead;
    if (res_thumb_len & 1) --res_thumb_len;  // the resource's pad byte makes up the rest
    const Thumb res_thumb = fit_thumbnail(img, res_thumb_len, true);
    const Bytes res = resource_block(&res_thumb);

    const Bytes xmp = xmp_block(kXmpLen - 2);

    // The header segments are rebuilt from libjpeg's output in the fixed order. Tables and scan
    // parameters are taken unchanged, so they still match the coded data.
    Bytes out = {0xFF, 0xD8};
    put_segment(out, 0xE1, exif);
    put_segment(out, 0xED, res);
    put_segment(out, 0xE1, xmp);
    put_segment(out, 0xEE, Bytes({'A', 'd', 'o', 'b', 'e', 0, 100, 0x40, 0x00, 0x00, 0x00, 1}));
    // libjpeg writes each table in its own segment; merging gives the single DQT and DHT segments
    // that the layout expects.
    put_segment(out, 0xDB, merged_tables(lj, lp, 0xDB));
    put_segment(out, 0xC0, segment_body(lj, lp, 0xC0));
    put_segment(out, 0xDD, segment_body(lj, lp, 0xDD));
    put_segment(out, 0xC4, merged_tables(lj, lp, 0xC4));
    put_segment(out, 0xDA, segment_body(lj, lp, 0xDA));
    out.insert(out.end(), lj.data() + lp.entropy_begin, lj.data() + lp.entropy_end);
    // These fill bytes bring the range between SOS and EOI up to exactly kEntropyLen.
    out.insert(out.end(), fill, 0xFF);
    out.push_back(0xFF);
    out.push_back(0xD9);

    std::printf(
        "main picture: quality %d, %d quantisation entries lowered towards quality %d,"
        " entropy data %zu + %zu fill bytes\n",
        fit.quality, fit.tweaks, fit.quality + 1, fit.entropy, fill);
    // The unmodified tables for the chosen quality; entries that differ were lowered by fit_main
    // and are printed as row and column.
    const QTables base = quality_tables(fit.quality);
    for (int i = 0; i < 2; ++i) {
        std::printf("  table %d:", i);
        for (int k = 0; k < 64; ++k)
            if (fit.q.t[i][k] != base.t[i][k])
                std::printf(" [%d,%d] %u->%u", k / 8, k % 8, base.t[i][k], fit.q.t[i][k]);
        std::printf("\n");
    }
    std::printf("Exif thumbnail: %dx%d quality %d, %zu bytes incl. %zu fill\n", exif_thumb.w,
                exif_thumb.h, exif_thumb.quality, exif_thumb.jpg.size(), exif_thumb.fill);
    std::printf("resource thumbnail: %dx%d quality %d, %zu bytes incl. %zu fill\n", res_thumb.w,
                res_thumb.h, res_thumb.quality, res_thumb.jpg.size(), res_thumb.fill);

    // Both thumbnails are also decoded on their own, because the file check only decodes the main
    // picture.
    int bad = verify(out);
    for (const Thumb* t : {&exif_thumb, &res_thumb}) {
        const DecodeResult d = decode_check(t->jpg);
        if (!d.ok || d.w != t->w || d.h != t->h || d.warnings != 0) {
            std::printf("  MISMATCH: thumbnail does not decode cleanly (%s)\n", d.message.c_str());
            ++bad;
        }
    }
    // Nothing is written unless every check passed, so an existing output file stays untouched.
    if (bad) die(std::to_string(bad) + " layout mismatches; file not written");
    if (!write_file(argv[2], out)) die(std::string("cannot write ") + argv[2]);
    std::printf("wrote %s (%zu bytes), layout verified\n", argv[2], out.size());
    return 0;
}
