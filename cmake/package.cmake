# What a distribution ships beside the program (the licence, the release notes,
# the manual page and the AppStream metadata), and the Debian package that
# `make package` builds from the install rules.
include("${CMAKE_CURRENT_LIST_DIR}/metainfo.cmake")

set(news "${PROJECT_SOURCE_DIR}/NEWS.md")
set(metainfo_template "${PROJECT_SOURCE_DIR}/resources/resource.metainfo.xml.in")
set(manual_template "${PROJECT_SOURCE_DIR}/docs/resource.1.in")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${news}" "${metainfo_template}" "${manual_template}")

# One version: the project's. The newest release in NEWS.md must be it, and the
# metadata, the manual page and the package take theirs from these two.
resource_read_releases("${news}" releases)
list(GET releases 0 newest_release)
list(GET releases 1 RESOURCE_RELEASE_DATE)
if(NOT newest_release STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS.md's newest release is ${newest_release}, but the project's version is ${PROJECT_VERSION}: "
    "add the release to NEWS.md, or change project(VERSION)")
endif()

set(RESOURCE_HOMEPAGE_URL "" CACHE STRING
  "The project's home page, for the AppStream metadata; empty: it names none")
set(RESOURCE_SCREENSHOT_URL "" CACHE STRING
  "Where docs/screenshot.png is published, for the AppStream metadata; empty: it names no screenshot")
resource_write_metainfo("${metainfo_template}" "${news}" "${RESOURCE_HOMEPAGE_URL}" "${RESOURCE_SCREENSHOT_URL}"
  "${CMAKE_CURRENT_BINARY_DIR}/resource.metainfo.xml")
# The manual page names the module where it is installed, which only the
# install knows (`--prefix`, the package's /usr): it is configured now with a
# mark in that place, and the mark is replaced when it is installed.
set(RESOURCE_MODULE_PATH "@RESOURCE_MODULE_PATH@")
configure_file("${manual_template}" "${CMAKE_CURRENT_BINARY_DIR}/resource.1" @ONLY)

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${news}" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(CODE "set(RESOURCE_MANUAL_PAGE [[${CMAKE_CURRENT_BINARY_DIR}/resource.1]])
  set(RESOURCE_MODULE [[${RESOURCE_MODULE_DIR}/accessibility.so]])
  set(RESOURCE_MANUAL_DIR [[${CMAKE_INSTALL_MANDIR}/man1]])
  include([[${CMAKE_CURRENT_LIST_DIR}/install_manual_page.cmake]])")
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/resource.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The Debian package. Its dependencies are what dpkg-shlibdeps finds the
# program and the module linked against (debian_dependencies.cmake); its
# layout is the install rules', with the changes Debian asks for made by
# debian_layout.cmake.
set(RESOURCE_MAINTAINER "The Resource developers <dev@resource.invalid>" CACHE STRING
  "Maintainer of the Debian package, as \"Name <address>\"")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME resource)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${RESOURCE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the project's description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Resource opens one small window with an image area and a button labelled
“Загрузить” (“load”). Pressing the button shows the picture of a
snow-leopard cub compiled into the program, at its natural size.
.
Screen readers see the window through a module loaded only when the
session asks for accessibility; the libraries it needs are recommended.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(RESOURCE_SHLIBDEPS_DIR "${CMAKE_BINARY_DIR}/debian-shlibdeps")
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/debian_package_files.cmake" CONTENT
  "set(RESOURCE_PROGRAM_FILE \"$<TARGET_FILE:resource>\")\nset(RESOURCE_MODULE_FILE \"$<TARGET_FILE:resource_accessibility>\")\n")
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian_dependencies.cmake.in" "${CMAKE_BINARY_DIR}/debian_dependencies.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/debian_dependencies.cmake")
set(CPACK_RESOURCE_NEWS_FILE "${news}")
set(CPACK_RESOURCE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_RESOURCE_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_RESOURCE_MODULE "${RESOURCE_MODULE_DIR}/accessibility.so")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake")
# CPack would build everything first, the tests too; `make package` builds
# what the install rules lay out.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
