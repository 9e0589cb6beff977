/*
 * Tallies scans and weighted blocks; the block limit applies only once some scan covers a
 * component again.
 */
#include "jpeg_scan_work.h"

#include <algorithm>

void JpegScanWork::add_scan(std::uint64_t blocks, unsigned band, bool arithmetic, std::uint32_t components) noexcept
{
    const unsigned coefficients = std::min(band, k_block_coefficients);
    // A full 64-coefficient arithmetic band weighs 1 + 67/4 = 17 blocks each.
    m_blocks += arithmetic ? blocks * (1 + (coefficients + 3) / 4) : blocks;
    ++m_scans;
    if ((m_components_seen & components) != 0)
        m_covered_again = true;
    m_components_seen |= components;
}

bool JpegScanWork::within_bound() const noexcept
{
    return m_scans <= k_max_scans && (!m_covered_again || m_blocks <= k_max_blocks);
}
