# Run as: cmake -DINPUT=<file> -DNAME=<identifier> -DHEADER=<out.h> -DSOURCE=<out.cpp> -P embed_file.cmake
cmake_minimum_required(VERSION 3.25)

set(piece_bytes 4096)
set(line_bytes 32)

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
math(EXPR piece_count "(${size} + ${piece_bytes} - 1) / ${piece_bytes}")

set(pieces "")
set(views "")
set(index 0)
while(index LESS piece_count)
  math(EXPR offset "${index} * ${piece_bytes} * 2")
  math(EXPR length "${piece_bytes} * 2")
  string(SUBSTRING "${hex}" ${offset} ${length} chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
  string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){${line_bytes}})" "\\1\"\n    \"" chunk "${chunk}")
  string(APPEND pieces "constexpr char k_piece_${index}[] =\n    \"${chunk}\";\n")
  string(APPEND views "    std::string_view(k_piece_${index}, sizeof k_piece_${index} - 1),\n")
  math(EXPR index "${index} + 1")
endwhile()

cmake_path(GET INPUT FILENAME input_name)
cmake_path(GET HEADER FILENAME header_name)

file(WRITE "${HEADER}" "// Generated from ${input_name}; do not edit.
#pragma once

#include <array>
#include <string_view>

namespace embedded {

// ${size} bytes in ${piece_count} pieces; their concatenation is ${input_name}.
extern const std::array<std::string_view, ${piece_count}> ${NAME};

}
")

file(WRITE "${SOURCE}" "// Generated from ${input_name}; do not edit.
#include \"embedded/${header_name}\"

namespace embedded {
namespace {

${pieces}
}

constinit const std::array<std::string_view, ${piece_count}> ${NAME} = {
${views}};

}
")
