# embed_main_icon(<target>)
#
# Embeds the program's icon into <target> as embedded::mainicon, its PNG
# images first stored as plain 32-bit ones by unpack_icon at build time, so
# that nothing is inflated when the program starts. The unpacked file is made
# once per directory, in ${CMAKE_CURRENT_BINARY_DIR}/icons/.
set(MAIN_ICON_SOURCE "${PROJECT_SOURCE_DIR}/resources/leopard.ico")

function(embed_main_icon target)
  if(NOT TARGET unpack_icon)
    message(FATAL_ERROR "embed_main_icon: add_subdirectory(tools) must come first")
  endif()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/icons/leopard.ico")
  get_property(made DIRECTORY PROPERTY MAIN_ICON_UNPACKED)
  if(NOT made)
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/icons"
      COMMAND unpack_icon "${MAIN_ICON_SOURCE}" "${output}"
      DEPENDS "${MAIN_ICON_SOURCE}" unpack_icon
      COMMENT "Unpacking the program's icon"
      VERBATIM)
    set_property(DIRECTORY PROPERTY MAIN_ICON_UNPACKED ON)
  endif()
  embed_file(${target} FILE "${output}" NAME mainicon)
endfunction()
