// The program's picture load against libjpeg alone on the same bytes, over
// pictures of growing size: the time is the load's, items_per_second pixels a
// second, and the counters the bare decode's time and the ratio of the two, so
// they show the layer's overhead and whether both grow linearly.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <malloc.h>

#include "embedded/leopard_jpg.h"
#include "platform/graphics/jpeg_marker_walk.h"
#include "platform/graphics/load_picture_resource.h"
#include "platform/graphics/picture.h"
#include "platform/resources/resource_list.h"
#include "run_benchmarks.h"
#include "tests/unit/jpeg_codec.h"

namespace {

struct PictureSize {
    const char* label;
    int width;
    int height;
    bool synthetic;
};

constexpr PictureSize k_sizes[] = {
    { "leopard", 142, 128, false }, // the program's own picture (resources/leopard.jpg)
    { "640x480", 640, 480, true },
    { "1920x1080", 1920, 1080, true },
    { "3840x2160", 3840, 2160, true },
};

// More than the largest picture's bitmap, with libjpeg's buffers.
constexpr int k_largest_allocation = 64 << 20;

// The bytes are valid by construction, so a libjpeg error is a broken benchmark.
[[noreturn]] void abort_on_error(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    (void)std::fprintf(stderr, "bench_picture: libjpeg: %s\n", message);
    std::abort();
}

// A photograph-like pattern: soft waves of a few tens of pixels in each channel
// plus a little per-pixel noise, as a sensor leaves it. The detail is measured in
// pixels, not in fractions of the picture, so every size compresses to about the
// same bytes a pixel and times per pixel compare across sizes.
std::vector<std::uint8_t> synthetic_pixels(int width, int height)
{
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const auto wave = [](std::size_t count, double period, double phase) {
        std::vector<double> table(count);
        for (std::size_t i = 0; i < count; ++i)
            table[i] = std::sin(2 * std::numbers::pi * static_cast<double>(i) / period + phase);
        return table;
    };
    std::vector<std::uint8_t> pixels(w * h * 3);
    for (std::size_t c = 0; c < 3; ++c) {
        const auto shift = static_cast<double>(c);
        const std::vector<double> across = wave(w, 53 + 7 * shift, shift);
        const std::vector<double> down = wave(h, 71 - 9 * shift, 2 * shift);
        const std::vector<double> diagonal = wave(w + h, 37 + 5 * shift, 0.5 * shift);
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                auto hash = static_cast<std::uint32_t>(x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ c * 0xC2B2AE3Du);
                hash ^= hash >> 15;
                hash *= 0x2C1B3C6Du;
                hash ^= hash >> 12;
                const double noise = static_cast<double>(hash & 7u) - 3.5;
                const double value = 128 + 60 * across[x] * down[y] + 30 * diagonal[x + y] + noise;
                pixels[(y * w + x) * 3 + c] = static_cast<std::uint8_t>(std::lround(value));
            }
        }
    }
    return pixels;
}

// The entry of that size in ResourceList. The synthetic pictures are made and
// registered on first use, so a filtered run does not pay for the large ones.
const TLResource& registered(const PictureSize& size)
{
    const std::string name = size.synthetic ? std::string("Picture") + size.label : std::string("Leopard");
    if (const TLResource* entry = ResourceList->Find(name))
        return *entry;
    // Baseline at quality 90, 4:2:0: what a camera or an image editor writes by default.
    const std::string jpeg = encode_rgb(synthetic_pixels(size.width, size.height), size.width, size.height, Encoding::baseline);
    ResourceList->Add(name, "JPG", { std::string_view(jpeg) });
    return *ResourceList->Find(name);
}

struct BareImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char[]> pixels;
};

// libjpeg alone, as a program without the layer would use it: the layer's
// settings (full size, no block smoothing, the default transform, RGB out), rows
// read one call each as the layer reads them, into a buffer made for this picture
// that the caller keeps, as the layer keeps its bitmap. The buffer is not
// zero-filled first: libjpeg writes every byte of it.
BareImage bare_decode(std::string_view jpeg)
{
    jpeg_decompress_struct cinfo {};
    jpeg_error_mgr error {};
    cinfo.err = jpeg_std_error(&error);
    error.error_exit = abort_on_error;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.do_block_smoothing = FALSE;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t { cinfo.output_width } * 3;
    BareImage image { static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
        std::make_unique_for_overwrite<unsigned char[]>(stride * cinfo.output_height) };
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.pixels.get() + std::size_t { cinfo.output_scanline } * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

void report(benchmark::State& state, const PictureSize& size, int width, int height, std::size_t jpeg_bytes)
{
    if (width != size.width || height != size.height) {
        state.SkipWithError("the decoded picture is not the size expected");
        return;
    }
    const std::int64_t pixels = std::int64_t { width } * height;
    state.counters["pixels"] = static_cast<double>(pixels);
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg_bytes);
    state.SetItemsProcessed(state.iterations() * pixels);
}

// The button's handler each time into the same picture, which keeps its
// previous graphic until the new one is decoded, against libjpeg alone on the
// same bytes, the two interleaved. The shown bare image is likewise replaced
// once the new one is decoded: freeing it first would make large pictures
// faster only because the next decode would write into memory still in the cache.
void load_against_bare_decode(benchmark::State& state, const PictureSize& size)
{
    const TLResource& entry = registered(size);
    const std::string_view jpeg = entry.Value();
    TPicture picture;
    BareImage shown;
    time_against(
        state, [&] { LoadPictureResource(picture, entry.Name()); },
        [&] {
            shown = bare_decode(jpeg);
            benchmark::DoNotOptimize(shown.pixels.get());
        });
    if (shown.width != picture.Width() || shown.height != picture.Height()) {
        state.SkipWithError("the bare decode and the load made pictures of different sizes");
        return;
    }
    report(state, size, picture.Width(), picture.Height(), jpeg.size());
}

// The walk over the markers that counts the scans' work before a decode, against
// the whole load it is part of, the two interleaved. The benchmark's time is
// the load's, so that it runs for as many loads as the others; its baseline is
// the walk, and the walk's share of a load is the inverse of the ratio.
void load_against_marker_walk(benchmark::State& state, const PictureSize& size)
{
    const TLResource& entry = registered(size);
    const std::string_view jpeg = entry.Value();
    TPicture picture;
    time_against(
        state, [&] { LoadPictureResource(picture, entry.Name()); },
        [&] { benchmark::DoNotOptimize(walk_jpeg_markers(std::as_bytes(std::span(jpeg.data(), jpeg.size()))).blocks()); });
    report(state, size, picture.Width(), picture.Height(), jpeg.size());
}

}

int main(int argc, char** argv)
{
    // The two sides take turns to allocate a bitmap of up to 25 MB. Memory given
    // back to the system between turns would make whichever side allocates next
    // pay for the page faults, by the turn of the heap rather than by its own
    // work: freed memory stays in the heap, for either side to reuse.
    mallopt(M_MMAP_THRESHOLD, k_largest_allocation);
    mallopt(M_TRIM_THRESHOLD, 4 * k_largest_allocation);
    // As the program's unit registers it before main.
    ResourceList->Add("Leopard", "JPG", embedded::leopard_jpg);
    for (const PictureSize& size : k_sizes)
        benchmark::RegisterBenchmark((std::string("BM_LoadPictureResource/") + size.label).c_str(),
            load_against_bare_decode, size)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    for (const PictureSize& size : { k_sizes[0], k_sizes[2] })
        benchmark::RegisterBenchmark((std::string("BM_MarkerWalk/") + size.label).c_str(), load_against_marker_walk, size)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    return run_benchmarks(argc, argv);
}
