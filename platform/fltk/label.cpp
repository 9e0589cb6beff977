/*
 * Doubles each '&' and '@' in one pass, so "a&b@" becomes "a&&b@@".
 */
#include "label.h"

namespace fltk {

std::string literal_label(std::string_view caption)
{
    std::string label;
    label.reserve(caption.size());
    for (char c : caption) {
        if (c == '&' || c == '@')
            label += c;
        label += c;
    }
    return label;
}

}
