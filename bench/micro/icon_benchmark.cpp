// The application icon's cost in the layer at start-up: the executable's icon
// group read, as the application does when no ResourceList entry overrides it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "embedded/mainicon.h"
#include "platform/graphics/icon_group.h"
#include "platform/resources/executable_resources.h"
#include "run_benchmarks.h"

namespace {

constexpr TExecutableResource k_resources[] = {
    { "ICON", "MAINICON", embedded::mainicon },
};

// TApplication::LoadMainIcon's path for the executable's icon; that function
// itself sits beside the window system's start, which this program lacks.
TIconGroup read_main_icon()
{
    return TIconGroup::Viewing(find_executable_resource("ICON", "MAINICON")->Bytes());
}

void read_main_icon_benchmark(benchmark::State& state)
{
    const std::string_view bytes = find_executable_resource("ICON", "MAINICON")->Bytes();
    std::size_t images = 0;
    std::size_t image_bytes = 0;
    for (auto _ : state) {
        const TIconGroup icon = read_main_icon();
        benchmark::DoNotOptimize(icon.Images().data());
        images = icon.Images().size();
        image_bytes = 0;
        for (const TIconImage& image : icon.Images())
            image_bytes += image.bgra_rows.size() + image.png.size();
    }
    // The directory's own count, little-endian at offset 4.
    const std::size_t declared = static_cast<std::uint8_t>(bytes[4]) | std::size_t { static_cast<std::uint8_t>(bytes[5]) } << 8;
    if (images != declared || image_bytes == 0 || image_bytes > bytes.size()) {
        state.SkipWithError("the icon group did not yield the images its directory lists");
        return;
    }
    state.counters["images"] = static_cast<double>(images);
    // The pixel rows and PNGs the images hold. They view the executable's bytes:
    // nothing is converted until the window system asks for pixels.
    state.counters["image_bytes"] = static_cast<double>(image_bytes);
}

}

constinit const std::span<const TExecutableResource> k_executable_resources { k_resources };

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("BM_ReadMainIcon", read_main_icon_benchmark)->Unit(benchmark::kNanosecond);
    return run_benchmarks(argc, argv);
}
