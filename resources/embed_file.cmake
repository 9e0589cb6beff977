# Run as: cmake -DINPUT=<file> -DNAME=<identifier> -DHEADER=<out.h> -DSOURCE=<out.cpp> -P embed_file.cmake
cmake_minimum_required(VERSION 3.25)

set(piece_bytes 4096)

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
math(EXPR piece_count "(${size} + ${piece_bytes} - 1) / ${piece_bytes}")

# One array, so the bytes lie end to end; the pieces are views into it. It is
# written as character constants, not a string: compilers cap string literals
# (65,536 characters in the standard's minimum, which Clang enforces). The hex
# is converted a piece at a time, a line each: CMake's regular expressions slow
# down on long strings.
set(data "")
set(views "")
set(index 0)
while(index LESS piece_count)
  math(EXPR offset "${index} * ${piece_bytes}")
  math(EXPR hex_offset "${offset} * 2")
  math(EXPR hex_piece "${piece_bytes} * 2")
  string(SUBSTRING "${hex}" ${hex_offset} ${hex_piece} chunk)
  string(LENGTH "${chunk}" chunk_length)
  math(EXPR length "${chunk_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chunk "${chunk}")
  string(APPEND data "    ${chunk}\n")
  string(APPEND views "    std::string_view(k_data + ${offset}, ${length}),\n")
  math(EXPR index "${index} + 1")
endwhile()
# An array cannot be empty: an empty file still gets one byte, outside the view.
set(array_size "")
if(size EQUAL 0)
  set(array_size "1")
endif()

cmake_path(GET INPUT FILENAME input_name)
cmake_path(GET HEADER FILENAME header_name)

file(WRITE "${HEADER}" "// Generated from ${input_name}; do not edit.
#pragma once

#include <array>
#include <string_view>

namespace embedded {

// The ${size} bytes of ${input_name}, whole and in ${piece_count} pieces of at most ${piece_bytes}.
extern const std::string_view ${NAME}_bytes;
extern const std::array<std::string_view, ${piece_count}> ${NAME};

}
")

file(WRITE "${SOURCE}" "// Generated from ${input_name}; do not edit.
#include \"embedded/${header_name}\"

namespace embedded {
namespace {

constexpr char k_data[${array_size}] = {
${data}};

}

constinit const std::string_view ${NAME}_bytes(k_data, ${size});
constinit const std::array<std::string_view, ${piece_count}> ${NAME} = {
${views}};

}
")
