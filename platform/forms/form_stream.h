#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "form_node.h"

// Reads a binary form stream ("TPF0" and one component). Any bytes either give
// a tree or raise EReadError; the result depends on the bytes alone.
TFormNode read_form_stream(std::span<const std::byte> bytes);
TFormNode read_form_stream(std::string_view bytes);

// Writes the binary form stream of a tree, choosing the smallest value type
// that holds each value. A tree the format cannot hold (an empty class name,
// property name, identifier or set element, a name, identifier or element
// longer than 255 bytes, nesting deeper than k_form_max_depth) raises
// Exception naming it.
std::string write_form_stream(const TFormNode& root);
