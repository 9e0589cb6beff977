#include "jpeg_marker_walk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// libjpeg's own limits: components in a frame and in a scan, sampling factors.
constexpr int k_max_components = 10;
constexpr int k_max_components_in_scan = 4;
constexpr unsigned k_max_sampling = 4;
constexpr unsigned k_block_size = 8;

enum Marker : int {
    k_end_of_data = -1,
    k_tem = 0x01,
    k_sof0 = 0xC0,
    k_sof1 = 0xC1,
    k_sof2 = 0xC2,
    k_dht = 0xC4,
    k_sof9 = 0xC9,
    k_sof10 = 0xCA,
    k_dac = 0xCC,
    k_rst0 = 0xD0,
    k_rst7 = 0xD7,
    k_eoi = 0xD9,
    k_sos = 0xDA,
    k_dqt = 0xDB,
    k_dnl = 0xDC,
    k_dri = 0xDD,
    k_app0 = 0xE0,
    k_app15 = 0xEF,
    k_com = 0xFE,
};

struct Component {
    unsigned id = 0;
    unsigned h = 0;
    unsigned v = 0;
};

struct Frame {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool progressive = false;
    bool arithmetic = false;
    int count = 0;
    std::array<Component, k_max_components> components {};
    unsigned max_h = 1;
    unsigned max_v = 1;
};

std::uint64_t round_up_division(std::uint64_t a, std::uint64_t b)
{
    return (a + b - 1) / b;
}

class Bytes {
public:
    explicit Bytes(std::span<const std::byte> file) noexcept
        : m_at(reinterpret_cast<const unsigned char*>(file.data()))
        , m_end(m_at + file.size())
    {
    }

    bool starts_with_soi() noexcept
    {
        if (m_end - m_at < 2 || m_at[0] != 0xFF || m_at[1] != 0xD8)
            return false;
        m_at += 2;
        return true;
    }

    // As libjpeg looks for the next marker: anything up to an FF is skipped,
    // fill FFs after it too, and FF 00 is a stuffed data byte, not a marker.
    int next_marker() noexcept
    {
        for (;;) {
            const void* ff = std::memchr(m_at, 0xFF, static_cast<std::size_t>(m_end - m_at));
            if (ff == nullptr)
                return k_end_of_data;
            m_at = static_cast<const unsigned char*>(ff) + 1;
            while (m_at < m_end && *m_at == 0xFF)
                ++m_at;
            if (m_at == m_end)
                return k_end_of_data;
            const unsigned char code = *m_at++;
            if (code != 0)
                return code;
        }
    }

    // The parameters of a segment, after its two length bytes; nothing if the
    // length is less than the length bytes or runs past the end of the data.
    std::optional<std::span<const unsigned char>> segment() noexcept
    {
        if (m_end - m_at < 2)
            return std::nullopt;
        const auto length = static_cast<std::ptrdiff_t>(m_at[0] << 8 | m_at[1]);
        if (length < 2 || m_end - m_at < length)
            return std::nullopt;
        const std::span<const unsigned char> parameters(m_at + 2, static_cast<std::size_t>(length - 2));
        m_at += length;
        return parameters;
    }

    // Skips a segment libjpeg passes over by its length, where a length under
    // two skips only the length bytes. False at the end of the data.
    bool skip_segment() noexcept
    {
        if (m_end - m_at < 2)
            return false;
        const auto length = std::max<std::ptrdiff_t>(m_at[0] << 8 | m_at[1], 2);
        if (m_end - m_at < length)
            return false;
        m_at += length;
        return true;
    }

private:
    const unsigned char* m_at;
    const unsigned char* m_end;
};

std::optional<Frame> read_frame(std::span<const unsigned char> p, int marker)
{
    if (p.size() < 6)
        return std::nullopt;
    Frame frame;
    frame.progressive = marker == k_sof2 || marker == k_sof10;
    frame.arithmetic = marker == k_sof9 || marker == k_sof10;
    frame.height = std::uint64_t { p[1] } << 8 | p[2];
    frame.width = std::uint64_t { p[3] } << 8 | p[4];
    frame.count = p[5];
    if (frame.width == 0 || frame.height == 0 || frame.count == 0 || frame.count > k_max_components
        || p.size() != 6 + 3 * static_cast<std::size_t>(frame.count))
        return std::nullopt;
    for (int i = 0; i < frame.count; ++i) {
        Component& component = frame.components[static_cast<std::size_t>(i)];
        const auto* c = &p[6 + 3 * static_cast<std::size_t>(i)];
        component = { c[0], static_cast<unsigned>(c[1] >> 4), static_cast<unsigned>(c[1] & 15) };
        if (component.h == 0 || component.h > k_max_sampling || component.v == 0 || component.v > k_max_sampling)
            return std::nullopt;
        frame.max_h = std::max(frame.max_h, component.h);
        frame.max_v = std::max(frame.max_v, component.v);
    }
    return frame;
}

// Counts the scan whose header parameters are `p`, with the blocks libjpeg
// sets up for it; false where libjpeg refuses the header.
bool add_scan(const Frame& frame, std::span<const unsigned char> p, JpegScanWork& work)
{
    if (p.empty())
        return false;
    const int count = p[0];
    if (count < 1 || count > k_max_components_in_scan || p.size() != 4 + 2 * static_cast<std::size_t>(count))
        return false;
    std::array<int, k_max_components_in_scan> in_scan {};
    std::uint32_t components = 0;
    std::uint64_t blocks_in_mcu = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned id = p[1 + 2 * static_cast<std::size_t>(i)];
        // libjpeg looks the id up among the first four components, from the
        // one at this scan position on, and refuses one named twice.
        int found = -1;
        for (int index = i; index < frame.count && index < k_max_components_in_scan; ++index) {
            if (frame.components[static_cast<std::size_t>(index)].id == id) {
                found = index;
                break;
            }
        }
        if (found < 0 || (components & (1u << found)) != 0)
            return false;
        in_scan[static_cast<std::size_t>(i)] = found;
        components |= 1u << found;
        const Component& component = frame.components[static_cast<std::size_t>(found)];
        blocks_in_mcu += std::uint64_t { component.h } * component.v;
    }
    const unsigned ss = p[p.size() - 3];
    const unsigned se = p[p.size() - 2];
    unsigned band = JpegScanWork::k_block_coefficients;
    if (frame.progressive) {
        if (se < ss || se >= JpegScanWork::k_block_coefficients)
            return false; // libjpeg refuses the scan
        band = se - ss + 1;
    }

    std::uint64_t blocks = 0;
    if (count == 1) {
        const Component& component = frame.components[static_cast<std::size_t>(in_scan[0])];
        blocks = round_up_division(frame.width * component.h, std::uint64_t { frame.max_h } * k_block_size)
            * round_up_division(frame.height * component.v, std::uint64_t { frame.max_v } * k_block_size);
    } else {
        blocks = round_up_division(frame.width, std::uint64_t { frame.max_h } * k_block_size)
            * round_up_division(frame.height, std::uint64_t { frame.max_v } * k_block_size) * blocks_in_mcu;
    }
    work.add_scan(blocks, band, frame.arithmetic, components);
    return true;
}

}

JpegScanWork walk_jpeg_markers(std::span<const std::byte> file) noexcept
{
    JpegScanWork work;
    Bytes bytes(file);
    if (!bytes.starts_with_soi())
        return work;
    std::optional<Frame> frame;
    while (work.within_bound()) {
        const int marker = bytes.next_marker();
        switch (marker) {
        case k_sof0:
        case k_sof1:
        case k_sof2:
        case k_sof9:
        case k_sof10: {
            const auto parameters = bytes.segment();
            if (frame || !parameters)
                return work;
            frame = read_frame(*parameters, marker);
            if (!frame)
                return work;
            break;
        }
        case k_sos: {
            const auto parameters = bytes.segment();
            if (!frame || !parameters || !add_scan(*frame, *parameters, work))
                return work;
            break;
        }
        case k_dht:
        case k_dac:
        case k_dqt:
        case k_dnl: // libjpeg passes over it
        case k_dri:
        case k_com:
            if (!bytes.skip_segment())
                return work;
            break;
        case k_eoi:
        case k_end_of_data:
            return work;
        default:
            if (marker >= k_app0 && marker <= k_app15) {
                if (!bytes.skip_segment())
                    return work;
                break;
            }
            // Restart markers and TEM have no parameters, in a scan's data or between segments.
            if ((marker >= k_rst0 && marker <= k_rst7) || marker == k_tem)
                break;
            // A marker libjpeg refuses, unless it meets it inside a scan with
            // restarts, where it may skip it and decode on.
            return work;
        }
    }
    return work;
}
