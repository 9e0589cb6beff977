#pragma once

#include <string>
#include <string_view>

#include "form_node.h"

// The readable form of a stored description:
//
//   object Form1: TForm1
//     Left = 480
//     Caption = 'Resource'
//     object Image1: TImage
//       AutoSize = True
//     end
//   end
//
// One item a line. Values are integers, True or False (any case), identifiers,
// strings: parts in single quotes ('' stands for a quote, the bytes between
// are UTF-8 taken as they are) and #NNN decimal character codes, written next
// to each other, or sets: element names in brackets, separated by commas
// ([biSystemMenu, biMinimize], [] the empty set). Property names may be dotted
// (Font.Name). `object TClass` without a name gives an unnamed component.

// Parses a whole text. Errors raise EReadError as "<source_name>:<line>: <cause>",
// or "line <line>: <cause>" when no source name is given. The text is held to the
// limits of the binary stream, so whatever parses can be written.
TFormNode parse_form_text(std::string_view text, std::string_view source_name = {});

// Prints a tree in the same syntax, two spaces of indent a level.
std::string print_form_text(const TFormNode& root);
