// Whether loading the picture again and again, as pressing the button does,
// holds on to memory: the resident size after the first load and after all of
// them, as one CSV row.
//
//   bench_load_memory [loads]   (default 100000)

#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "embedded/leopard_jpg.h"
#include "platform/graphics/load_picture_resource.h"
#include "platform/graphics/picture.h"
#include "platform/resources/resource_list.h"

namespace {

// A field of /proc/self/status such as "VmRSS:     5124 kB", in KiB.
std::optional<long long> status_kib(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':')
            continue;
        const std::size_t digits = line.find_first_of("0123456789");
        long long kib = 0;
        if (digits == std::string::npos
            || std::from_chars(line.data() + digits, line.data() + line.size(), kib).ec != std::errc {})
            return std::nullopt;
        return kib;
    }
    return std::nullopt;
}

std::optional<long long> parse_loads(int argc, char** argv)
{
    if (argc == 1)
        return 100000;
    long long loads = 0;
    const std::string_view text = argc == 2 ? argv[1] : "";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), loads);
    if (error != std::errc {} || end != text.data() + text.size() || loads < 1)
        return std::nullopt;
    return loads;
}

}

int main(int argc, char** argv)
{
    const std::optional<long long> loads = parse_loads(argc, argv);
    if (!loads) {
        (void)std::fprintf(stderr, "usage: bench_load_memory [loads, at least 1]\n");
        return 2;
    }
    try {
        // As the program's unit registers it before main.
        ResourceList->Add("Leopard", "JPG", embedded::leopard_jpg);
        TPicture picture;
        LoadPictureResource(picture, "Leopard");
        if (picture.Width() == 0 || picture.Height() == 0) {
            (void)std::fprintf(stderr, "bench_load_memory: the picture loaded empty\n");
            return 1;
        }
        // Read once before the figure that counts, so that the reader's own
        // code and buffers are already resident and do not count as growth.
        (void)status_kib("VmRSS");
        const std::optional<long long> first = status_kib("VmRSS");
        for (long long i = 1; i < *loads; ++i)
            LoadPictureResource(picture, "Leopard");
        const std::optional<long long> after = status_kib("VmRSS");
        const std::optional<long long> peak = status_kib("VmHWM");
        if (!first || !after || !peak) {
            (void)std::fprintf(stderr, "bench_load_memory: cannot read VmRSS and VmHWM from /proc/self/status\n");
            return 1;
        }
        std::printf("loads,rss_after_first_kib,rss_after_all_kib,growth_kib,hwm_kib\n");
        std::printf("%lld,%lld,%lld,%lld,%lld\n", *loads, *first, *after, *after - *first, *peak);
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "bench_load_memory: %s\n", error.what());
        return 1;
    }
    return 0;
}
