#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// libjpeg used directly, apart from the layer: to make fixtures and to check the
// layer's decoding against.

struct ReferenceImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes valid JPEG bytes with the layer's settings (full size, no block
// smoothing, the library's default transform, RGB for colour).
ReferenceImage reference_decode(std::string_view jpeg);

// The same with the fast integer transform, as a decoder that puts speed first.
ReferenceImage reference_decode_fast(std::string_view jpeg);

// libjpeg's CMYK output as it comes (four bytes a pixel, no conversion).
ReferenceImage reference_decode_cmyk(std::string_view jpeg);

enum class Encoding {
    baseline,
    // Baseline coding, but each colour component in a scan of its own, as a
    // sequential file may store them.
    baseline_by_component,
    progressive,
    arithmetic,
    arithmetic_progressive,
    // Arithmetic coding, each colour component in a scan of its own.
    arithmetic_by_component,
};

// A width × height test pattern (smooth gradients and a few hard edges), in gray
// (1 channel) or colour (3).
std::string encode_pattern(int width, int height, int channels, Encoding encoding);

// The pattern with each component sampled as given ({h, v}; one component is
// gray, three colour), and a restart marker after every `restart_interval`
// MCUs (none if 0).
struct Sampling {
    int h;
    int v;
};
std::string encode_sampled_pattern(int width, int height, const std::vector<Sampling>& sampling, Encoding encoding,
    int restart_interval = 0);

// Packed R, G, B rows compressed as `encoding` at quality 90, with libjpeg's
// defaults otherwise: YCbCr with chroma halved both ways (4:2:0), the standard
// Huffman tables.
std::string encode_rgb(const std::vector<std::uint8_t>& pixels, int width, int height, Encoding encoding);

// How a four-colour file is stored: Adobe's inverted CMYK (as print tools write
// it, with the APP14 marker), the same as YCCK, or plain CMYK without a marker.
enum class Ink {
    adobe_cmyk,
    adobe_ycck,
    plain_cmyk,
};

// The test pattern in four colour components.
std::string encode_ink_pattern(int width, int height, Ink ink, Encoding encoding);

// The same file with its frame header claiming another size; the scan data is
// unchanged, so a decoder runs out of data early.
std::string with_declared_size(std::string jpeg, int width, int height);

// Each scan as libjpeg sets it up when it reads the scan's header: the blocks
// it goes over, the band of coefficients it decodes (all 64 in a sequential
// file), whether it is arithmetic-coded, and a bit for each component index.
struct ScanSetUp {
    std::uint64_t blocks = 0;
    unsigned band = 0;
    bool arithmetic = false;
    std::uint32_t components = 0;
};
std::vector<ScanSetUp> libjpeg_scans(std::string_view jpeg);

// The bytes of a segment: the marker, the length, then the parameters.
std::string segment(unsigned char marker, std::string_view parameters);

// The last scan's header and data, from its SOS marker to the end marker.
std::string last_scan(const std::string& jpeg);

// The file with `bytes` put just before the SOS marker of scan `scan` (from 0).
std::string inserted_before_scan(std::string jpeg, int scan, std::string_view bytes);

// The same progressive file with its last scan repeated: still decodable, with
// as many scans more as copies.
std::string with_last_scan_repeated(std::string jpeg, int copies);
