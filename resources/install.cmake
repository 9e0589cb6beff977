# The program, its desktop entry and its icons, laid out for a desktop.
include(GNUInstallDirs)

install(TARGETS resource RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/resource.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 16 32 48 64 128 256)
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/icons/leopard-${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
    RENAME resource.png)
endforeach()
