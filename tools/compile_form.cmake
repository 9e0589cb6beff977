# compile_form(<target> FORM <file.form> NAME <identifier>)
#
# Compiles a readable form description into its binary form stream,
# ${CMAKE_CURRENT_BINARY_DIR}/forms/<identifier>.bin, and embeds that into
# <target> with embed_file: "embedded/<identifier>.h" declares
# embedded::<identifier>. The step depends on the description and on the
# compiler, so an edit of either rebuilds it. Needs the compile_form target
# (tools/CMakeLists.txt) and resources/embed.cmake.
function(compile_form target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FORM;NAME" "")
  if(NOT ARG_FORM OR NOT ARG_NAME)
    message(FATAL_ERROR "compile_form: FORM and NAME are required")
  endif()
  if(NOT TARGET compile_form)
    message(FATAL_ERROR "compile_form: add_subdirectory(tools) must come first")
  endif()
  cmake_path(ABSOLUTE_PATH ARG_FORM BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/forms")
  set(output "${out_dir}/${ARG_NAME}.bin")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND compile_form "${ARG_FORM}" "${output}"
    DEPENDS "${ARG_FORM}" compile_form
    COMMENT "Compiling form ${ARG_NAME}"
    VERBATIM)
  embed_file(${target} FILE "${output}" NAME ${ARG_NAME})
endfunction()
