#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "program_on_wine.h"

namespace e2e::windows {

// What window_layout says of the program's window: its frame and client area
// on the screen, its children in the client area, the system's message font.
struct SeenLayout {
    struct Child {
        std::string window_class;
        Rect bounds;
    };

    Rect frame;
    Rect client;
    std::vector<Child> children;
    int message_font_height = 0;

    // The bounds of the child of that class; a failure and an empty
    // rectangle when there is not exactly one.
    Rect child(std::string_view window_class) const
    {
        std::vector<Rect> found;
        for (const Child& each : children)
            if (each.window_class == window_class)
                found.push_back(each.bounds);
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " children of class " << window_class;
            return {};
        }
        return found.front();
    }
};

// Runs window_layout with `arguments` on `display` and reads what it says.
inline SeenLayout seen_layout(const std::vector<std::string>& arguments, const std::string& display)
{
    std::vector<std::string> command { WINDOW_LAYOUT };
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::istringstream lines(run_to_end(command, display));
    SeenLayout seen;
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r'))
            line.pop_back();
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (key == "frame")
            seen.frame = parse_rect(rest);
        else if (key == "client")
            seen.client = parse_rect(rest);
        else if (key == "child") {
            const std::size_t space = rest.find(' ');
            seen.children.push_back({ rest.substr(0, space), parse_rect(rest.substr(space + 1)) });
        } else if (key == "message-font")
            seen.message_font_height = std::stoi(rest);
    }
    return seen;
}

// What lies between a button's edge and its label, in the layout's pixels at
// 96 dpi: the frame, and the focus rectangle Wine draws 3 pixels inside the edge.
inline constexpr int k_face_margin = 4;

// The button's label as drawn in `client`: the bounding box of its ink in the
// face, the button inset by `margin` past its frame, in the face's
// coordinates. A label clipped by the button runs to the face's edge.
inline Rect label_ink(const Image& client, const Rect& button, int margin)
{
    const Rect face { button.x + margin, button.y + margin, button.width - 2 * margin, button.height - 2 * margin };
    return bounding_box(client.crop(face), [](Rgb pixel) { return pixel.luminance() < 96; });
}

// The label lies whole inside the face, clear of its edge, centred across it.
inline void expect_label_inside(const Rect& ink, const Rect& button, int margin)
{
    const Size face { button.width - 2 * margin, button.height - 2 * margin };
    EXPECT_GT(ink.width, 0) << "no label in the button";
    EXPECT_GT(ink.x, 0) << "the label runs to the face's left edge: " << ink;
    EXPECT_GT(ink.y, 0) << "the label runs to the face's top: " << ink;
    EXPECT_LT(ink.right(), face.width) << "the label runs to the face's right edge: " << ink;
    EXPECT_LT(ink.bottom(), face.height) << "the label runs to the face's bottom: " << ink;
    EXPECT_LE(std::abs((2 * ink.x + ink.width) - face.width), 4) << "the label is not centred across the face: " << ink;
}

inline std::vector<std::string> dpi_changed(int dpi, Rect suggested)
{
    return { "dpi-changed", std::to_string(dpi), std::to_string(suggested.x), std::to_string(suggested.y),
        std::to_string(suggested.width), std::to_string(suggested.height) };
}

}
