# unpack_main_icon(<target> <out-var>)
#
# The program's icon with its PNG images stored as plain 32-bit ones by
# unpack_icon at build time, so that nothing is inflated when the program
# starts: <out-var> gets its path, made when <target> is built. The unpacked
# file is made once per directory, in ${CMAKE_CURRENT_BINARY_DIR}/icons/; a
# Windows build compiles it into the executable's resources.
#
# embed_main_icon(<target>)
#
# The same, and embedded into <target> as embedded::mainicon.
set(MAIN_ICON_SOURCE "${PROJECT_SOURCE_DIR}/resources/leopard.ico")
include(${CMAKE_CURRENT_LIST_DIR}/host_tool.cmake)

function(unpack_main_icon target out_var)
  host_tool(unpack_icon tool tool_depends)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/icons/leopard.ico")
  get_property(made DIRECTORY PROPERTY MAIN_ICON_UNPACKED)
  if(NOT made)
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/icons"
      COMMAND ${tool} "${MAIN_ICON_SOURCE}" "${output}"
      DEPENDS "${MAIN_ICON_SOURCE}" ${tool_depends}
      COMMENT "Unpacking the program's icon"
      VERBATIM)
    set_property(DIRECTORY PROPERTY MAIN_ICON_UNPACKED ON)
  endif()
  target_sources(${target} PRIVATE "${output}")
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

function(embed_main_icon target)
  unpack_main_icon(${target} icon)
  embed_file(${target} FILE "${icon}" NAME mainicon)
endfunction()
