#pragma once

#include <cstddef>

#include "bitmap.h"
#include "graphic.h"

enum class TJPEGPerformance {
    jpBestQuality,
    jpBestSpeed,
};

// A JPEG picture, held decoded as a bitmap.
class TJpegImage : public TGraphic {
public:
    int Width() const override { return m_bitmap.width; }
    int Height() const override { return m_bitmap.height; }
    // Decodes at full size; any bytes the decoder rejects raise Exception "JPEG error".
    void LoadFromStream(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;

    const TBitmap& Bitmap() const noexcept { return m_bitmap; }
    // What the last file read was.
    bool Grayscale() const noexcept { return m_grayscale; }
    bool ProgressiveEncoding() const noexcept { return m_progressive; }

    // Best speed decodes with the fast integer transform and ordered dithering.
    TJPEGPerformance Performance() const noexcept { return m_performance; }
    void SetPerformance(TJPEGPerformance performance) noexcept { m_performance = performance; }
    // The most memory one decode may use, bitmap and decoder together; a file
    // that would need more raises "JPEG error" before anything large is made.
    // 256 MiB holds every camera picture up to about 85 megapixels.
    static constexpr std::size_t k_default_memory_limit = std::size_t { 256 } << 20;
    std::size_t MemoryLimit() const noexcept { return m_memory_limit; }
    void SetMemoryLimit(std::size_t bytes) noexcept { m_memory_limit = bytes; }

    // Used only when saving.
    int CompressionQuality() const noexcept { return m_compression_quality; }
    void SetCompressionQuality(int quality) noexcept { m_compression_quality = quality; }

private:
    TBitmap m_bitmap;
    bool m_grayscale = false;
    bool m_progressive = false;
    TJPEGPerformance m_performance = TJPEGPerformance::jpBestQuality;
    int m_compression_quality = 75;
    std::size_t m_memory_limit = k_default_memory_limit;
};
