# embed_file(<target> FILE <path> NAME <identifier>)
#
# Compiles a file into <target> as constant byte-string pieces of at most 4 KiB:
# the header "embedded/<identifier>.h" declares embedded::<identifier>, a
# std::array of std::string_view whose concatenation is the file. The pieces are
# constant-initialised, so they can be read before main, and an edit of the file
# regenerates them. They are made in a folder of <target>'s own, as targets of
# one directory may be built at once and two making the same file would race.
set(EMBED_FILE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake")

function(embed_file target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FILE;NAME" "")
  if(NOT ARG_FILE OR NOT ARG_NAME)
    message(FATAL_ERROR "embed_file: FILE and NAME are required")
  endif()
  cmake_path(ABSOLUTE_PATH ARG_FILE BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}")
  set(out_dir "${root}/embedded")
  set(header "${out_dir}/${ARG_NAME}.h")
  set(source "${out_dir}/${ARG_NAME}.cpp")
  add_custom_command(
    OUTPUT "${header}" "${source}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${ARG_FILE}" "-DNAME=${ARG_NAME}"
            "-DHEADER=${header}" "-DSOURCE=${source}" -P "${EMBED_FILE_SCRIPT}"
    DEPENDS "${ARG_FILE}" "${EMBED_FILE_SCRIPT}"
    COMMENT "Embedding ${ARG_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}" "${header}")
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
