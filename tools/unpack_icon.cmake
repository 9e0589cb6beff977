# unpack_main_icon(<target> <out-var>)
#
# The program's icon with its PNG images stored as plain 32-bit ones by
# unpack_icon at build time, so that nothing is inflated when the program
# starts: <out-var> gets its path, made when <target> is built. Each target has
# its own, as targets of one directory may be built at once and two making the
# same file would race; a Windows build compiles it into the executable's
# resources.
#
# embed_main_icon(<target>)
#
# The same, and embedded into <target> as embedded::mainicon.
set(MAIN_ICON_SOURCE "${PROJECT_SOURCE_DIR}/resources/leopard.ico")
include(${CMAKE_CURRENT_LIST_DIR}/host_tool.cmake)

function(unpack_main_icon target out_var)
  host_tool(unpack_icon tool tool_depends)
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}/icons")
  set(output "${out_dir}/leopard.ico")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
    COMMAND ${tool} "${MAIN_ICON_SOURCE}" "${output}"
    DEPENDS "${MAIN_ICON_SOURCE}" ${tool_depends}
    COMMENT "Unpacking the program's icon"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

function(embed_main_icon target)
  unpack_main_icon(${target} icon)
  embed_file(${target} FILE "${icon}" NAME mainicon)
endfunction()
