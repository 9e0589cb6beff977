# compile_form_stream(<target> FORM <file.form> NAME <identifier> [OUTPUT_VARIABLE <var>])
#
# Compiles a readable form description into its binary form stream,
# <identifier>.bin in a folder of <target>'s own (its path in <var>), made
# when <target> is built: a Windows build compiles it into the executable's
# resources. Each target has its own, as targets of one directory may be
# built at once, and two making the same file would race. The step depends
# on the description and on the compiler, so an edit of either rebuilds it.
# Needs the compile_form tool (tools/CMakeLists.txt).
#
# compile_form(<target> FORM <file.form> NAME <identifier> [OUTPUT_VARIABLE <var>])
#
# The same, and the stream embedded into <target> with embed_file:
# "embedded/<identifier>.h" declares embedded::<identifier>. Needs
# resources/embed.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/host_tool.cmake)

function(compile_form_stream target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FORM;NAME;OUTPUT_VARIABLE" "")
  if(NOT ARG_FORM OR NOT ARG_NAME)
    message(FATAL_ERROR "compile_form_stream: FORM and NAME are required")
  endif()
  host_tool(compile_form tool tool_depends)
  cmake_path(ABSOLUTE_PATH ARG_FORM BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}/forms")
  set(output "${out_dir}/${ARG_NAME}.bin")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND ${tool} "${ARG_FORM}" "${output}"
    DEPENDS "${ARG_FORM}" ${tool_depends}
    COMMENT "Compiling form ${ARG_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  if(ARG_OUTPUT_VARIABLE)
    set(${ARG_OUTPUT_VARIABLE} "${output}" PARENT_SCOPE)
  endif()
endfunction()

function(compile_form target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "FORM;NAME;OUTPUT_VARIABLE" "")
  compile_form_stream(${target} FORM "${ARG_FORM}" NAME "${ARG_NAME}" OUTPUT_VARIABLE stream)
  embed_file(${target} FILE "${stream}" NAME ${ARG_NAME})
  if(ARG_OUTPUT_VARIABLE)
    set(${ARG_OUTPUT_VARIABLE} "${stream}" PARENT_SCOPE)
  endif()
endfunction()

# program_resources(<target> FORM <file.form> NAME <identifier> [RC <file.rc>])
#
# The stored form and the program's icon where the system's build of the
# program reads them: on Windows in the executable's resource section, from
# <file.rc> (resources/resource.rc if none is given) with the manifest; on
# Linux compiled in, with the program's table of them.
function(program_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FORM;NAME;RC" "")
  if(NOT WIN32)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src/executable_resources.cpp")
    compile_form(${target} FORM "${arg_FORM}" NAME ${arg_NAME})
    embed_main_icon(${target})
    return()
  endif()
  if(NOT arg_RC)
    set(arg_RC "${PROJECT_SOURCE_DIR}/resources/resource.rc")
  endif()
  compile_form_stream(${target} FORM "${arg_FORM}" NAME ${arg_NAME} OUTPUT_VARIABLE form)
  # The icon as the program's own build gives it, listed first so that windres finds it.
  unpack_main_icon(${target} icon)
  windows_resources(${target} "${arg_RC}" DEPENDS "${icon}" "${form}" "${PROJECT_SOURCE_DIR}/resources/resource.manifest")
endfunction()
