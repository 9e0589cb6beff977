# The program, its desktop entry and its icons, laid out for a desktop.

install(TARGETS resource RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS resource_accessibility LIBRARY DESTINATION "${RESOURCE_MODULE_DIR}")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/resource.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 16 32 48 64 128 256)
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/icons/leopard-${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
    RENAME resource.png)
endforeach()

# The scalable icon is the drawing cut as make-picture cuts it for the PNG icons,
# square round the face and without the background, so that a desktop shows the
# same icon at every size. The cut is made when CMake runs, and an edit of the
# drawing runs it again.
set(icon_source "${CMAKE_CURRENT_LIST_DIR}/leopard.svg")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${icon_source}")
file(READ "${icon_source}" icon_svg)
set(picture_box [[width="142" height="128" viewBox="0 0 142 128"]])
string(FIND "${icon_svg}" "${picture_box}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${icon_source}: the root element no longer reads ${picture_box}; update the icon's cut here and in make-picture")
endif()
string(REPLACE "${picture_box}" [[width="256" height="256" viewBox="15 0 112 112"]] icon_svg "${icon_svg}")
string(REGEX REPLACE "\n[ \t]*<[a-z]+ id=\"background\"[^\n]*" "" icon_svg "${icon_svg}")
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/icons/resource.svg" "${icon_svg}")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/icons/resource.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
