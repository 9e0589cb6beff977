#pragma once

#include <cstdint>

// The decoder's work over the scans of a JPEG file, and the bound on it.
//
// Each scan passes over every block it covers, whether or not the file holds
// data for them, so a file of a few kilobytes can declare a large picture and
// hundreds of scans and keep the decoder busy for seconds. A file whose scans
// each cover components no earlier scan covered decodes every block once: its
// work is linear in its pixels, which the memory bound already limits, and no
// count refuses it. Once a scan goes over a component again, every scan counts,
// and past the bound the file is refused.
//
// A Huffman-coded block costs about the same whatever band of coefficients the
// scan holds, as every coefficient decoded takes bits of the file; arithmetic
// coding can decode coefficients from almost no data, so there a block counts
// once more for every four coefficients of the band (a whole block, 17 times).
// 2^22: a 6000 × 4000 progressive 4:2:0 file of libjpeg's ten scans covers 3.0
// million blocks; at the most a Huffman-coded block costs about 130
// instructions when the file holds nothing for it, so the scans of any file
// take a fraction of a second.
class JpegScanWork {
public:
    // Real files have about ten scans; files with thousands are valid yet take
    // minutes, so past this many the file is refused (the limit libjpeg-turbo's
    // own tools suggest).
    static constexpr int k_max_scans = 500;
    static constexpr std::uint64_t k_max_blocks = std::uint64_t { 1 } << 22;
    static constexpr unsigned k_block_coefficients = 64;

    // A scan over `blocks` blocks of the components whose indexes are the bits
    // of `components`, decoding `band` coefficients of each block.
    void add_scan(std::uint64_t blocks, unsigned band, bool arithmetic, std::uint32_t components) noexcept;

    // False once the scans so far are more than the decoder may do.
    bool within_bound() const noexcept;

    int scans() const noexcept { return m_scans; }
    // The blocks counted so far, arithmetic-coded ones with their weight.
    std::uint64_t blocks() const noexcept { return m_blocks; }

private:
    std::uint64_t m_blocks = 0;
    int m_scans = 0;
    std::uint32_t m_components_seen = 0;
    bool m_covered_again = false;
};
