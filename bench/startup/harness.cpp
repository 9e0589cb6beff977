// Starts the program and the floor program on a private Xvfb, in interleaved
// rounds, and times what a user waits for: exec → window mapped, exec → window
// painted as it finally looks, click → picture on screen, and how long closing
// takes; reads each process's peak resident memory and what it holds resident
// after the click. With --launcher each program is started by another one
// (wine64, for the Windows build). Then starts the program
// many more times to catch a rare slow start, and clicks one copy of each a
// thousand times to see whether memory stays flat. Writes CSV rows for the
// report and prints progress on standard error.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "observer.h"
#include "tests/e2e/program.h"
#include "tests/e2e/x_server.h"
#include "tests/unit/jpeg_codec.h"

namespace {

using bench::Area;
using bench::Clock;
using bench::Observer;
using bench::Pixels;
using bench::WindowId;

struct Options {
    std::string ours = BENCH_OURS;
    std::string floor = BENCH_FLOOR;
    std::string jpeg = BENCH_JPEG;
    std::string launcher; // when given, runs each program, named as its one argument
    int runs = 20;
    int starts = 100;
    int clicks = 1000;
    std::string csv = "startup.csv";
};

// The client area's size and the button's centre in it, as both programs lay them out.
constexpr int k_client_width = 191;
constexpr int k_client_height = 228;
constexpr int k_button_x = 56 + 75 / 2;
constexpr int k_button_y = 176 + 25 / 2;

// Where the client area lies in a top-level window of `size`: all of it on
// Linux, where a window manager's frame would be a window of its own; inside
// the frame that Wine draws itself, with equal borders left, right and below.
Area client_area(std::pair<int, int> size)
{
    const int border = std::max(0, (size.first - k_client_width) / 2);
    return { border, std::max(0, size.second - k_client_height - border), k_client_width, k_client_height };
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A field of /proc/<pid>/status in KiB ("VmHWM", "VmRSS"); -1 when unreadable.
long status_kib(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The processor time all of a process's threads have run so far, those that
// have ended too, in ms, from the process's own CPU-time clock: on a busy
// machine a steadier figure than the time on the clock. The threads listed
// under /proc/<pid>/task are only those still running: a thread that did its
// work and ended before the paint would not count. -1 when unreadable.
double cpu_ms(pid_t pid)
{
    clockid_t clock {};
    timespec used {};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1;
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

Pixels expected_picture(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const ReferenceImage image = reference_decode(bytes);
    Pixels pixels { image.width, image.height, {} };
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
        pixels.values.push_back(std::uint32_t { image.pixels[i] } << 16 | std::uint32_t { image.pixels[i + 1] } << 8 | image.pixels[i + 2]);
    return pixels;
}

struct Run {
    double mapped = 0;
    double painted = 0;
    double painted_cpu = 0; // the process's processor time when it had painted
    double click = 0;       // 0 when not clicked
    double close = 0;
    long peak_kib = 0;
    long resident_kib = 0; // after the click, once the window is still
};

class Bench {
public:
    Bench(const Options& options, const std::string& display)
        : m_display(display)
        , m_launcher(options.launcher)
        , m_observer(display)
        , m_picture(expected_picture(options.jpeg))
    {
    }

    // One start of `program`: the first one of each program only learns how its
    // window looks once it has settled, and is not counted.
    std::optional<Run> start(const std::string& program, bool click)
    {
        Pixels& reference = m_settled[program];
        const Clock::time_point exec = Clock::now();
        const std::unique_ptr<e2e::Program> process = launch(program);
        const auto mapped = m_observer.wait_for_map(exec + std::chrono::seconds(10));
        if (!mapped)
            return fail(program, "no window mapped");
        Run run;
        run.mapped = ms(mapped->at - exec);
        const WindowId window = mapped->window;
        const auto size = m_observer.size(window);
        if (!size)
            return fail(program, "the window went");
        const Area whole { 0, 0, size->first, size->second };
        const Area client = client_area(*size);
        if (reference.values.empty()) {
            m_observer.wait_until_quiet(window, std::chrono::milliseconds(500), exec + std::chrono::seconds(10));
            reference = m_observer.capture(window, whole);
        }
        const auto painted = m_observer.wait_for_pixels(
            window, whole,
            [&](const Pixels& pixels) { return pixels == reference; }, mapped->at + std::chrono::seconds(10));
        if (!painted)
            return fail(program, "the window never showed its settled pixels");
        run.painted = ms(*painted - exec);
        run.painted_cpu = cpu_ms(process->pid());
        if (click) {
            // Whatever the program does after its first paint is over before a user's click.
            m_observer.move_pointer(window, client.x + k_button_x, client.y + k_button_y);
            m_observer.wait_until_quiet(window, std::chrono::milliseconds(50), Clock::now() + std::chrono::seconds(5));
            const Clock::time_point clicked = m_observer.click();
            const auto shown = m_observer.wait_for_pixels(
                window, { client.x, client.y, m_picture.width, m_picture.height },
                [&](const Pixels& pixels) { return pixels == m_picture; }, clicked + std::chrono::seconds(10));
            if (!shown)
                return fail(program, "the picture never appeared");
            run.click = ms(*shown - clicked);
            Pixels& after = m_clicked[program];
            m_observer.wait_until_quiet(window, std::chrono::milliseconds(after.values.empty() ? 200 : 50), Clock::now() + std::chrono::seconds(5));
            if (after.values.empty())
                after = m_observer.capture(window, whole);
            run.resident_kib = status_kib(process->pid(), "VmRSS");
        }
        run.peak_kib = status_kib(process->pid(), "VmHWM");
        const Clock::time_point close = Clock::now();
        m_observer.request_close(window);
        const auto status = process->wait_for_exit(e2e::Deadline(std::chrono::seconds(10)));
        m_observer.forget(window);
        if (!status || *status != e2e::ExitStatus::with_code(0))
            return fail(program, "did not exit with code 0 on close");
        run.close = ms(Clock::now() - close);
        return run;
    }

    // Resident memory after the first click and after `clicks` in one process.
    std::optional<std::pair<long, long>> click_soak(const std::string& program, int clicks)
    {
        const Clock::time_point exec = Clock::now();
        const std::unique_ptr<e2e::Program> process = launch(program);
        const auto mapped = m_observer.wait_for_map(exec + std::chrono::seconds(10));
        if (!mapped)
            return std::nullopt;
        const WindowId window = mapped->window;
        const auto size = m_observer.size(window);
        if (!size)
            return std::nullopt;
        const Area client = client_area(*size);
        m_observer.wait_until_quiet(window, std::chrono::milliseconds(200), exec + std::chrono::seconds(10));
        m_observer.move_pointer(window, client.x + k_button_x, client.y + k_button_y);
        long first = 0;
        for (int i = 0; i < clicks; ++i) {
            const Clock::time_point clicked = m_observer.click();
            if (!m_observer.wait_for_drawing(window, clicked + std::chrono::seconds(5)))
                return std::nullopt;
            if (i == 0) {
                m_observer.wait_until_quiet(window, std::chrono::milliseconds(100), Clock::now() + std::chrono::seconds(5));
                first = status_kib(process->pid(), "VmRSS");
            }
        }
        m_observer.wait_until_quiet(window, std::chrono::milliseconds(200), Clock::now() + std::chrono::seconds(5));
        const long last = status_kib(process->pid(), "VmRSS");
        m_observer.request_close(window);
        (void)process->wait_for_exit(e2e::Deadline(std::chrono::seconds(10)));
        m_observer.forget(window);
        return std::pair { first, last };
    }

    // Whether two programs' windows looked the same, settled before and after the click.
    std::pair<bool, bool> same_pixels(const std::string& a, const std::string& b)
    {
        return { m_settled[a] == m_settled[b], m_clicked[a] == m_clicked[b] };
    }

private:
    // The launcher's process is the program's: wine64 becomes the Windows process.
    std::unique_ptr<e2e::Program> launch(const std::string& program) const
    {
        e2e::ProgramOptions options = e2e::on_display(m_display);
        if (m_launcher.empty())
            return std::make_unique<e2e::Program>(program, std::move(options));
        options.arguments = { program };
        return std::make_unique<e2e::Program>(m_launcher, std::move(options));
    }

    std::optional<Run> fail(const std::string& program, const std::string& what)
    {
        std::cerr << program << ": " << what << "\n";
        return std::nullopt;
    }

    std::string m_display;
    std::string m_launcher;
    Observer m_observer;
    Pixels m_picture;
    std::map<std::string, Pixels> m_settled;
    std::map<std::string, Pixels> m_clicked;
};

struct Summary {
    double median = 0;
    double low = 0;
    double high = 0;
};

Summary summarise(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return { median, values.front(), values.back() };
}

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--ours")
            options.ours = value;
        else if (flag == "--floor")
            options.floor = value;
        else if (flag == "--jpeg")
            options.jpeg = value;
        else if (flag == "--launcher")
            options.launcher = value;
        else if (flag == "--runs")
            options.runs = std::stoi(value);
        else if (flag == "--starts")
            options.starts = std::stoi(value);
        else if (flag == "--clicks")
            options.clicks = std::stoi(value);
        else if (flag == "--csv")
            options.csv = value;
        else
            return std::nullopt;
    }
    if (argc % 2 == 0)
        return std::nullopt;
    return options;
}

}

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::cerr << "usage: bench_startup [--ours PATH] [--floor PATH] [--jpeg PATH] [--launcher PATH] [--runs N] [--starts N] [--clicks N] [--csv FILE]\n";
        return 2;
    }
    const e2e::XServer server;
    Bench bench(*options, server.display_name());
    const std::vector<std::pair<std::string, std::string>> programs { { "ours", options->ours }, { "floor", options->floor } };
    for (const auto& [name, path] : programs)
        if (!bench.start(path, true))
            return 1;

    // Interleaved, the order swapped each round, so that neither program always
    // runs on a machine just warmed (or disturbed) by the other.
    std::map<std::string, std::vector<Run>> runs;
    std::map<std::string, std::vector<double>> ratios;
    for (int round = 0; round < options->runs; ++round) {
        std::map<std::string, Run> this_round;
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const auto& [name, path] = programs[(k + static_cast<std::size_t>(round)) % programs.size()];
            const std::optional<Run> run = bench.start(path, true);
            if (!run)
                return 1;
            this_round[name] = *run;
            runs[name].push_back(*run);
        }
        const Run& ours = this_round["ours"];
        const Run& floor = this_round["floor"];
        ratios["mapped"].push_back(ours.mapped / floor.mapped);
        ratios["painted"].push_back(ours.painted / floor.painted);
        ratios["painted_cpu"].push_back(ours.painted_cpu / floor.painted_cpu);
        ratios["click"].push_back(ours.click / floor.click);
        std::cerr << "round " << round + 1 << "/" << options->runs << ": painted " << ours.painted << " / " << floor.painted
                  << " ms (processor " << ours.painted_cpu << " / " << floor.painted_cpu << " ms), click " << ours.click << " / " << floor.click << " ms\n";
    }

    // Many starts of the program alone: the worst start and close show a rare stall.
    std::vector<double> soak_painted;
    std::vector<double> soak_close;
    for (int i = 0; i < options->starts; ++i) {
        const std::optional<Run> run = bench.start(options->ours, false);
        if (!run)
            return 1;
        soak_painted.push_back(run->painted);
        soak_close.push_back(run->close);
    }

    std::ofstream csv(options->csv);
    csv << "kind,program,metric,median,low,high\n";
    for (const auto& entry : runs) {
        const std::string& name = entry.first;
        const std::vector<Run>& list = entry.second; // a plain reference: Clang 14 cannot capture a binding
        const auto column = [&list](double Run::*field) {
            std::vector<double> values;
            values.reserve(list.size());
            for (const Run& run : list)
                values.push_back(run.*field);
            return summarise(values);
        };
        std::vector<double> peaks;
        std::vector<double> resident;
        peaks.reserve(list.size());
        resident.reserve(list.size());
        for (const Run& run : list) {
            peaks.push_back(static_cast<double>(run.peak_kib));
            resident.push_back(static_cast<double>(run.resident_kib));
        }
        const std::pair<const char*, Summary> rows[] = {
            { "mapped_ms", column(&Run::mapped) },
            { "painted_ms", column(&Run::painted) },
            { "painted_cpu_ms", column(&Run::painted_cpu) },
            { "click_ms", column(&Run::click) },
            { "close_ms", column(&Run::close) },
            { "peak_kib", summarise(peaks) },
            { "resident_kib", summarise(resident) },
        };
        for (const auto& [metric, s] : rows)
            csv << "startup," << name << "," << metric << "," << s.median << "," << s.low << "," << s.high << "\n";
    }
    for (const auto& [metric, values] : ratios) {
        const Summary s = summarise(values);
        csv << "ratio,ours/floor," << metric << "," << s.median << "," << s.low << "," << s.high << "\n";
    }
    const Summary painted = summarise(soak_painted);
    const Summary close = summarise(soak_close);
    csv << "starts,ours,painted_ms," << painted.median << "," << painted.low << "," << painted.high << "\n";
    csv << "starts,ours,close_ms," << close.median << "," << close.low << "," << close.high << "\n";
    csv << "starts,ours,count," << options->starts << "," << options->starts << "," << options->starts << "\n";

    for (const auto& [name, path] : programs) {
        const auto soak = bench.click_soak(path, options->clicks);
        if (!soak) {
            std::cerr << name << ": the click soak did not finish\n";
            return 1;
        }
        csv << "clicks," << name << ",rss_first_kib," << soak->first << "," << soak->first << "," << soak->first << "\n";
        csv << "clicks," << name << ",rss_last_kib," << soak->second << "," << soak->second << "," << soak->second << "\n";
    }
    const auto [before, after] = bench.same_pixels(options->ours, options->floor);
    csv << "pixels,ours/floor,same_before_click," << before << "," << before << "," << before << "\n";
    csv << "pixels,ours/floor,same_after_click," << after << "," << after << "," << after << "\n";
    csv << "clicks,all,count," << options->clicks << "," << options->clicks << "," << options->clicks << "\n";
    return 0;
}
