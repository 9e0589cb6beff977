// Runs the program on a private X server and shows that it works: opens it,
// presses its button, saves what the window shows and closes it.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/image.h"
#include "tests/e2e/layout.h"
#include "tests/e2e/program.h"
#include "tests/e2e/x_server.h"
#include "tests/e2e/x_session.h"

namespace {

using namespace e2e;

constexpr auto k_patience = 10s;

// Prints the accepted arguments and returns 2, so a wrong command line is told apart from a failed
// run, which returns 1.
int usage()
{
    std::cerr << "usage: headless_run [--program PATH] SCREENSHOT.png\n";
    return 2;
}

int run(const std::string& program_path, const std::string& screenshot_path)
{
    // Room for the window at its stored place at a scale of 3.
    const XServer server(2560, 1600);
    XSession session(server.display_name());
    Program program(program_path, on_display(server.display_name()));

    // Takes only a window titled Resource whose process id is this program's, so another client on
    // the same server is never mistaken for it; each wait gets its own fresh deadline of
    // k_patience.
    const auto window = session.wait_for_window(
        [&](WindowId w) { return session.title(w) == "Resource" && session.process_id(w) == program.pid(); },
        Deadline(k_patience));
    if (!window) {
        std::cerr << "headless_run: no window titled Resource appeared\n"
                  << program.standard_error();
        return 1;
    }
    // The window's size tells the scale the program chose (GDK_SCALE passes to it).
    const int scale = std::max(1, session.geometry(*window).width / layout_at(1).client.width);
    // For example, a window three times as wide as the client area at scale 1 gives scale 3;
    // std::max keeps a narrower window at scale 1.
    const Layout layout = layout_at(scale);
    // The top-left pixel is taken as the background, so the match holds once the box around every
    // pixel of another colour is exactly the button.
    const auto drawn = session.wait_for_pixels(
        *window, layout.client,
        [&](const Image& client) { return bounding_box_of_other(client, client.at(0, 0)) == layout.button; },
        Deadline(k_patience));
    if (!drawn.matched) {
        std::cerr << "headless_run: the window never showed its button alone\n";
        return 1;
    }
    std::cout << "opened the window\n";

    session.click(*window, layout.button_centre());
    // The picture area as it looked before the click, kept as the baseline that any change is
    // compared against.
    const Image empty = drawn.image.crop(layout.picture);
    const auto loaded = session.wait_for_pixels(
        *window, layout.picture, [&](const Image& area) { return area != empty; },
        Deadline(k_patience));
    if (!loaded.matched) {
        std::cerr << "headless_run: pressing Загрузить showed no picture\n"
                  << program.standard_error();
        return 1;
    }
    std::cout << "pressed Загрузить\n";

    // Once the program has answered a round trip it has painted all the click brought.
    if (!session.round_trip(*window, layout.background_spot, Deadline(k_patience))) {
        std::cerr << "headless_run: the program stopped repainting its window\n";
        return 1;
    }
    const std::string png = encode_png(session.capture(*window, layout.client));
    std::ofstream file(screenshot_path, std::ios::binary);
    // Both the write and the flush are checked, so a short write fails here instead of leaving a
    // truncated file that looks saved.
    if (!file.write(png.data(), static_cast<std::streamsize>(png.size())) || !file.flush()) {
        std::cerr << "headless_run: cannot write " << screenshot_path << "\n";
        return 1;
    }
    std::cout << "saved " << screenshot_path << "\n";

    session.request_close(*window);
    const auto status = program.wait_for_exit(Deadline(k_patience));
    if (!status) {
        std::cerr << "headless_run: the program still runs after being asked to close\n";
        return 1;
    }
    // A program ended by a signal has no exit code, so the status itself is printed and the run
    // counts as failed.
    if (!status->exited) {
        std::cout << "closed the window; the program was ended by " << *status << "\n";
        return 1;
    }
    std::cout << "closed the window; the program exited with " << status->code << "\n";
    // The program's own exit code becomes this tool's result, so a run succeeds only when the
    // program exits with 0.
    return status->code;
}

}

int main(int argc, char** argv)
{
    std::string program_path = RESOURCE_PROGRAM;
    std::optional<std::string> screenshot_path;
    // At most one argument without a leading dash is taken as the screenshot path; a second one or
    // any other option ends in usage.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // --program needs a value after it; when it is the last argument it falls through to
        // usage.
        if (argument == "--program" && i + 1 < argc)
            program_path = argv[++i];
        else if (!argument.starts_with("-") && !screenshot_path)
            screenshot_path = argument;
        else
            return usage();
    }
    if (!screenshot_path)
        return usage();
    try {
        // Failures that throw, such as starting the server or the program, are reported with
        // status 1.
        return run(program_path, *screenshot_path);
    } catch (const std::exception& error) {
        std::cerr << "headless_run: " << error.what() << "\n";
        return 1;
    }
}
