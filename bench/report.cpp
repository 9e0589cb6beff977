// bench_report <results directory>
//
// Reads what `make bench` wrote (the start-up harness's CSV, Google Benchmark's
// CSV of each micro benchmark, the repeated-load memory figures) and prints one
// table: each figure, what it is compared with, the ratio and the goal.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Row = std::map<std::string, std::string>;

std::vector<std::string> split_csv_line(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// The rows after the header line that names the columns; lines before it
// (Google Benchmark's context goes to standard error, but be lenient) are skipped.
std::vector<Row> read_csv(const std::filesystem::path& path, const std::string& first_column)
{
    // A file that is missing or cannot be opened reads as no lines, so the result is empty and
    // every figure taken from it later prints as a dash rather than stopping the report.
    std::ifstream file(path);
    std::vector<Row> rows;
    std::vector<std::string> header;
    std::string line;
    while (std::getline(file, line)) {
        const std::vector<std::string> fields = split_csv_line(line);
        // The header is the first line whose first field equals first_column, so a results file
        // with a different first column yields no rows at all.
        if (header.empty()) {
            if (!fields.empty() && fields[0] == first_column)
                header = fields;
            continue;
        }
        Row row;
        // A row shorter than the header leaves its last columns absent, which number() reads as
        // NAN; fields beyond the header's length are dropped.
        for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i)
            row[header[i]] = fields[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// Converts one cell to a double. A missing column or an empty cell gives NAN, which format()
// prints as a dash and which the callers test with std::isnan; text that does not begin with a
// number makes std::stod throw.
double number(const Row& row, const std::string& column)
{
    const auto it = row.find(column);
    if (it == row.end() || it->second.empty())
        return NAN;
    return std::stod(it->second);
}

// Holds the three kinds of results in maps keyed for lookup: start-up rows by kind, program and
// metric; micro benchmark rows by benchmark name; and the single memory row.
class Results {
public:
    explicit Results(const std::filesystem::path& directory)
    {
        // The key joins three columns, such as "startup,ours,painted_ms" or
        // "ratio,ours/floor,click". row.at throws if any of those columns is missing, and a later
        // row with the same key replaces an earlier one.
        for (const Row& row : read_csv(directory / "startup.csv", "kind"))
            m_startup[row.at("kind") + "," + row.at("program") + "," + row.at("metric")] = row;
        // The three micro benchmark files go into one map, so a name that appears in two files
        // keeps the row read last.
        for (const char* name : { "picture", "resource_list", "icon" })
            for (const Row& row : read_csv(directory / (std::string(name) + ".csv"), "name"))
                m_micro[row.at("name")] = row;
        // load_memory.csv holds one data row; only the first is kept, and m_loads stays empty when
        // there is none.
        const std::vector<Row> memory = read_csv(directory / "load_memory.csv", "loads");
        if (!memory.empty())
            m_loads = memory.front();
    }

    std::optional<Row> startup(const std::string& key) const
    {
        const auto it = m_startup.find(key);
        return it == m_startup.end() ? std::nullopt : std::optional(it->second);
    }

    // A micro benchmark's row: the median over its repetitions when it was
    // repeated, else its one run; a benchmark timed by hand has its name so marked.
    const Row* micro(const std::string& name) const
    {
        // Candidates are tried in this order, so an aggregate median is preferred over a single
        // run. Google Benchmark appends "/manual_time" to benchmarks registered with UseManualTime
        // and "_median" to the median of repetitions, which gives, for example,
        // "BM_LoadPictureResource/leopard/manual_time_median".
        for (const std::string& candidate : { name + "_median", name + "/manual_time_median", name, name + "/manual_time" })
            if (const auto it = m_micro.find(candidate); it != m_micro.end())
                return &it->second;
        return nullptr;
    }

    // A micro benchmark's time per iteration in nanoseconds.
    std::optional<double> nanoseconds(const std::string& name) const
    {
        const Row* row = micro(name);
        if (!row)
            return std::nullopt;
        const double time = number(*row, "real_time");
        // A row without a time_unit column is read as nanoseconds. For example, a real_time of
        // 12.5 with unit "us" becomes 12.5 × 1e3 = 12500 ns, and any unit not listed keeps a scale
        // of 1.
        const std::string unit = row->count("time_unit") ? row->at("time_unit") : "ns";
        const double scale = unit == "s" ? 1e9 : unit == "ms" ? 1e6
            : unit == "us"                                    ? 1e3
                                                              : 1.0;
        return time * scale;
    }

    // One of a micro benchmark's counters.
    std::optional<double> counter(const std::string& name, const std::string& column) const
    {
        const Row* row = micro(name);
        if (!row)
            return std::nullopt;
        const double value = number(*row, column);
        // An empty or absent counter is returned as nullopt, so that callers skip the line instead
        // of printing NaN arithmetic.
        return std::isnan(value) ? std::nullopt : std::optional(value);
    }

    const Row& loads() const { return m_loads; }

private:
    std::map<std::string, Row> m_startup;
    std::map<std::string, Row> m_micro;
    Row m_loads;
};

// NAN turns into the dash that marks an unknown figure. Text longer than the 64-byte buffer is cut
// off by snprintf.
std::string format(const char* pattern, double value)
{
    if (std::isnan(value))
        return "–";
    char text[64];
    (void)std::snprintf(text, sizeof text, pattern, value);
    return text;
}

struct Line {
    std::string measure;
    std::string ours;
    std::string against;
    std::string ratio;
    std::string goal;
    std::string verdict;
};

// "–" when the figure could not be computed, so a missing result never reads as either met or
// missed.
std::string verdict(bool known, bool met)
{
    if (!known)
        return "–";
    return met ? "met" : "MISSED";
}

// Prints "median [low–high]" from the start-up row, for example "12.30 [11.90–13.10]", or a single
// dash when the row is absent.
std::string range(const std::optional<Row>& row, const char* pattern)
{
    if (!row)
        return "–";
    return format(pattern, number(*row, "median")) + " [" + format(pattern, number(*row, "low")) + "–"
        + format(pattern, number(*row, "high")) + "]";
}

void print(const std::vector<Line>& lines)
{
    // Each column is as wide as its widest cell across all lines and the header, so the
    // subtraction used for padding below never goes negative.
    std::vector<std::size_t> widths(6, 0);
    const Line header { "measure", "ours", "compared with", "ratio", "goal", "" };
    const auto cells = [](const Line& l) { return std::vector<std::string> { l.measure, l.ours, l.against, l.ratio, l.goal, l.verdict }; };
    // Widths in characters, not bytes: the table holds a few non-ASCII ones.
    const auto length = [](const std::string& s) {
        std::size_t n = 0;
        for (unsigned char c : s)
            n += (c & 0xc0) != 0x80;
        return n;
    };
    for (const Line& line : lines) {
        const auto c = cells(line);
        for (std::size_t i = 0; i < c.size(); ++i)
            widths[i] = std::max(widths[i], length(c[i]));
    }
    for (std::size_t i = 0; i < 6; ++i)
        widths[i] = std::max(widths[i], length(cells(header)[i]));
    const auto row = [&](const Line& line) {
        const auto c = cells(line);
        std::string text = "|";
        for (std::size_t i = 0; i < c.size(); ++i)
            text += " " + c[i] + std::string(widths[i] - length(c[i]), ' ') + " |";
        std::cout << text << "\n";
    };
    row(header);
    std::string rule = "|";
    for (std::size_t w : widths)
        rule += std::string(w + 2, '-') + "|";
    std::cout << rule << "\n";
    for (const Line& line : lines)
        row(line);
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: bench_report <results directory>\n";
        return 2;
    }
    const Results results(argv[1]);
    std::vector<Line> lines;

    // Start-up and clicks against the floor program.
    const auto ratio = [&](const char* metric) {
        const auto row = results.startup(std::string("ratio,ours/floor,") + metric);
        return row ? number(*row, "median") : NAN;
    };
    const struct {
        const char* label;
        const char* metric;
        const char* ratio;
        // With a NAN goal, both the goal cell and the verdict cell are left empty.
        double goal; // NAN: no goal
    } timings[] = {
        { "exec → window mapped (ms)", "mapped_ms", "mapped", NAN },
        { "exec → window painted (ms)", "painted_ms", "painted", 1.0 },
        { "processor time to painted (ms)", "painted_cpu_ms", "painted_cpu", NAN },
        { "click → picture on screen (ms)", "click_ms", "click", 1.05 },
    };
    for (const auto& t : timings) {
        const double r = ratio(t.ratio);
        lines.push_back({ t.label, range(results.startup(std::string("startup,ours,") + t.metric), "%.2f"),
            "floor " + range(results.startup(std::string("startup,floor,") + t.metric), "%.2f"), format("%.3f ×", r),
            std::isnan(t.goal) ? "" : format("≤ %.2f ×", t.goal), std::isnan(t.goal) ? "" : verdict(!std::isnan(r), r <= t.goal) });
    }
    lines.push_back({ "close → exit (ms)", range(results.startup("startup,ours,close_ms"), "%.2f"),
        "floor " + range(results.startup("startup,floor,close_ms"), "%.2f"), "", "", "" });
    {
        const auto ours = results.startup("startup,ours,peak_kib");
        const auto floor = results.startup("startup,floor,peak_kib");
        // The extra memory over the floor program is known only when both rows exist; otherwise it
        // is NAN and both the ratio and the verdict print as dashes.
        const double extra = ours && floor ? number(*ours, "median") - number(*floor, "median") : NAN;
        lines.push_back({ "peak resident, VmHWM (KiB)", range(ours, "%.0f"), "floor " + range(floor, "%.0f"),
            format("%+.0f KiB", extra), "≤ +512 KiB", verdict(!std::isnan(extra), extra <= 512) });
    }
    // Written only when the harness recorded a resident figure for our program.
    if (const auto ours = results.startup("startup,ours,resident_kib")) {
        const auto floor = results.startup("startup,floor,resident_kib");
        const double extra = floor ? number(*ours, "median") - number(*floor, "median") : NAN;
        lines.push_back({ "resident after the click, VmRSS (KiB)", range(ours, "%.0f"), "floor " + range(floor, "%.0f"),
            format("%+.0f KiB", extra), "≤ +512 KiB", verdict(!std::isnan(extra), extra <= 512) });
    }
    if (const auto painted = results.startup("starts,ours,painted_ms")) {
        const auto close = results.startup("starts,ours,close_ms");
        const auto count = results.startup("starts,ours,count");
        // The worst start is the high end of the painted times, and its ratio is taken against the
        // median.
        const double worst = number(*painted, "high");
        lines.push_back({ format("%.0f more starts: worst painted / close (ms)", count ? number(*count, "median") : NAN),
            format("%.2f", worst) + " / " + (close ? format("%.2f", number(*close, "high")) : "–"),
            "median " + format("%.2f", number(*painted, "median")), format("%.2f ×", worst / number(*painted, "median")),
            "no stall (< 1 s)", verdict(true, worst < 1000 && (!close || number(*close, "high") < 1000)) });
    }
    for (const char* program : { "ours", "floor" }) {
        const auto first = results.startup(std::string("clicks,") + program + ",rss_first_kib");
        const auto last = results.startup(std::string("clicks,") + program + ",rss_last_kib");
        // One click count is shared by both programs' lines.
        const auto count = results.startup("clicks,all,count");
        if (!first || !last)
            continue;
        // Growth is the median resident size after the last click minus that after the first; only
        // our program's line gets the 64 KiB goal and a verdict.
        const double growth = number(*last, "median") - number(*first, "median");
        lines.push_back({ format("resident after 1 and %.0f clicks (KiB)", count ? number(*count, "median") : NAN) + ", " + program,
            format("%.0f", number(*first, "median")) + " → " + format("%.0f", number(*last, "median")), "", format("%+.0f KiB", growth),
            std::string(program) == "ours" ? "≤ +64 KiB" : "", std::string(program) == "ours" ? verdict(true, growth <= 64) : "" });
    }
    if (!results.loads().empty()) {
        const Row& loads = results.loads();
        const double growth = number(loads, "growth_kib");
        lines.push_back({ format("resident after 1 and %.0f loads (KiB)", number(loads, "loads")),
            format("%.0f", number(loads, "rss_after_first_kib")) + " → " + format("%.0f", number(loads, "rss_after_all_kib")), "",
            format("%+.0f KiB", growth), "≤ +64 KiB", verdict(!std::isnan(growth), growth <= 64) });
    }

    // The whole load against a bare decode of the same bytes.
    struct Size {
        const char* label;
        double pixels;
    };
    // These labels and pixel counts must match the sizes picture_benchmark.cpp registers; for
    // example 640 × 480 gives 307200 pixels. A size without results is skipped.
    const Size sizes[] = { { "leopard", 142.0 * 128 }, { "640x480", 640.0 * 480 }, { "1920x1080", 1920.0 * 1080 },
        { "3840x2160", 3840.0 * 2160 } };
    // Time per pixel at the largest size over that at the smallest made one:
    // the layer's, and bare libjpeg's (memory makes both grow a little).
    std::optional<double> first_per_pixel;
    std::optional<double> last_per_pixel;
    std::optional<double> first_bare_per_pixel;
    std::optional<double> last_bare_per_pixel;
    std::optional<double> first_ratio;
    std::optional<double> last_ratio;
    for (const Size& size : sizes) {
        // Each load timed against a bare decode in the same iterations; the
        // ratio is the median over the repetitions of each one's own ratio.
        const std::string name = std::string("BM_LoadPictureResource/") + size.label;
        const auto load = results.nanoseconds(name);
        const auto bare = results.counter(name, "baseline_ns");
        const auto paired = results.counter(name, "ratio");
        if (!load || !bare || !paired)
            continue;
        const double r = *paired;
        const double per_pixel = *load / size.pixels;
        // The leopard picture is left out of the per-pixel growth. The first and last figures come
        // from the first and last synthetic sizes that have results, in array order, so normally
        // 640x480 and 3840x2160.
        if (std::string(size.label) != "leopard") {
            if (!first_per_pixel) {
                first_per_pixel = per_pixel;
                first_bare_per_pixel = *bare / size.pixels;
                first_ratio = r;
            }
            last_ratio = r;
            last_per_pixel = per_pixel;
            last_bare_per_pixel = *bare / size.pixels;
        }
        lines.push_back({ std::string("LoadPictureResource, ") + size.label + " (µs; ns/pixel)",
            format("%.1f", *load / 1e3) + "; " + format("%.2f", per_pixel), "bare libjpeg " + format("%.1f", *bare / 1e3),
            format("%.3f ×", r), "≤ 1.05 ×", verdict(true, r <= 1.05) });
    }

    // The marker walk's share of a load, timed in turns with it: the benchmark
    // times the load, with the walk as its baseline.
    for (const char* label : { "leopard", "1920x1080" }) {
        const std::string name = std::string("BM_MarkerWalk/") + label;
        const auto load = results.nanoseconds(name);
        const auto walk = results.counter(name, "baseline_ns");
        const auto load_over_walk = results.counter(name, "ratio");
        if (!load || !walk || !load_over_walk || *load_over_walk <= 0)
            continue;
        // The benchmark's ratio is load time over walk time, so its inverse is the walk's share.
        // For example, a ratio of 80 gives a share of 0.0125, which meets the 0.02 goal; a ratio
        // of zero or less is skipped above.
        const double share = 1 / *load_over_walk;
        lines.push_back({ std::string("marker walk before a load, ") + label + " (µs)", format("%.3f", *walk / 1e3),
            "the load " + format("%.1f", *load / 1e3), format("%.4f ×", share), "≤ 0.02 ×", verdict(true, share <= 0.02) });
    }

    // Written only when at least one synthetic size had results; with only one size, both growths
    // come out as 1.
    if (first_per_pixel && last_per_pixel && first_bare_per_pixel && last_bare_per_pixel && first_ratio && last_ratio) {
        const double ours = *last_per_pixel / *first_per_pixel;
        const double bare = *last_bare_per_pixel / *first_bare_per_pixel;
        // The growth of ours over bare's is the largest size's paired ratio over
        // the smallest's, which the pairing measures better than the times.
        const double growth = *last_ratio / *first_ratio;
        lines.push_back({ "time per pixel, 3840 × 2160 ÷ 640 × 480", format("%.3f ×", ours), "bare libjpeg " + format("%.3f ×", bare),
            format("%.3f ×", growth), "linear as bare: ≤ 1.05 ×", verdict(true, growth <= 1.05) });
    }

    // Find against the list's size: log n means the same step for each tenfold.
    for (const char* kind : { "hit", "miss", "folded" }) {
        std::string figures;
        std::optional<double> smallest;
        std::optional<double> largest;
        // The smallest time is that of the first n with results and the largest that of the last,
        // so a gap in the sizes narrows the span being compared.
        for (const char* n : { "10", "100", "1000", "10000", "100000", "1000000" }) {
            const auto t = results.nanoseconds(std::string("BM_Find/") + kind + "/" + n);
            if (!t)
                continue;
            if (!figures.empty())
                figures += ' ';
            figures += format("%.0f", *t);
            if (!smallest)
                smallest = *t;
            largest = *t;
        }
        if (figures.empty())
            continue;
        // From 10 to 1,000,000 entries log2 n grows 6 ×; a linear search would grow 100,000 ×.
        const double growth = *largest / *smallest;
        lines.push_back({ std::string("Find, ") + kind + ", n = 10 … 10⁶ (ns)", figures, "log₂ n: 3.3 … 19.9",
            format("%.1f ×", growth), "≈ log n (≤ 6 × + cache)", verdict(true, growth <= 12) });
    }
    for (const char* n : { "1000", "100000", "1000000" }) {
        const auto one = results.nanoseconds(std::string("BM_AddThenFind/1/") + n);
        const auto tenth = results.nanoseconds(std::string("BM_AddThenFind/tenth/") + n);
        const auto sort = results.nanoseconds(std::string("BM_FullSort/") + n);
        // A size without a full sort figure is skipped. The ratio cell compares adding one entry
        // and searching against sorting the whole list from scratch.
        if (!sort)
            continue;
        lines.push_back({ std::string("add k, then Find, n = ") + n + " (µs): k = 1; k = n/10",
            (one ? format("%.2f", *one / 1e3) : "–") + "; " + (tenth ? format("%.1f", *tenth / 1e3) : "–"),
            "full sort " + format("%.1f", *sort / 1e3), one ? format("%.4f ×", *one / *sort) : "", "", "" });
    }
    // Printed without any comparison or goal, as a bare figure.
    if (const auto icon = results.nanoseconds("BM_ReadMainIcon"))
        lines.push_back({ "reading the program's icon (µs)", format("%.2f", *icon / 1e3), "", "", "", "" });

    print(lines);
    return 0;
}
