#pragma once

#include <ostream>
#include <utility>

#include "platform/forms/form_node.h"
#include "platform/forms/form_text.h"

// Failed comparisons show a form tree in its readable text.
inline void PrintTo(const TFormNode& node, std::ostream* out)
{
    *out << '\n'
         << print_form_text(node);
}

// A component TX named X holding one property P.
inline TFormNode node_with_value(TFormValue value)
{
    return { "TX", "X", { { "P", std::move(value) } }, {} };
}
