# What a Windows build needs beyond the toolchain file: libjpeg-turbo built for
# the target from Debian's source package, GoogleTest from its source, and a
# static link, so that an executable imports only Windows' own DLLs.

# libjpeg-turbo, the version the Linux build links, fetched and built by the
# build, once per build tree and version (a few minutes); each step's output is
# in libjpeg-turbo/log/. The fetch depends on a file that holds the version, so
# that a new one fetches and builds again.
include(ExternalProject)
execute_process(COMMAND dpkg-query -W "-f=\${source:Version}" libjpeg62-turbo-dev
  OUTPUT_VARIABLE libjpeg_version RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "libjpeg62-turbo-dev is not installed (scripts/install-deps windows installs it)")
endif()
set(libjpeg "${CMAKE_BINARY_DIR}/libjpeg-turbo")
set(libjpeg_script "${PROJECT_SOURCE_DIR}/scripts/build-libjpeg-turbo")
ExternalProject_Add(libjpeg_turbo PREFIX "${libjpeg}" STAMP_DIR "${libjpeg}/stamp" LOG_DIR "${libjpeg}/log"
  DOWNLOAD_COMMAND "${libjpeg_script}" fetch "${libjpeg}" "${libjpeg_version}"
  CONFIGURE_COMMAND ""
  BUILD_COMMAND "${libjpeg_script}" build "${libjpeg}" "${libjpeg_version}" "${CMAKE_TOOLCHAIN_FILE}"
  BUILD_BYPRODUCTS "${libjpeg}/install/lib/libjpeg.a"
  INSTALL_COMMAND ""
  LOG_DOWNLOAD ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
file(CONFIGURE OUTPUT "${libjpeg}/version" CONTENT "${libjpeg_version}\n")
ExternalProject_Add_StepDependencies(libjpeg_turbo download "${libjpeg}/version")
# The library as find_package would give it, once it is built: every target
# that links it waits for it, and its headers' folder exists already, as an
# imported target's must.
file(MAKE_DIRECTORY "${libjpeg}/install/include")
add_library(JPEG::JPEG STATIC IMPORTED GLOBAL)
set_target_properties(JPEG::JPEG PROPERTIES
  IMPORTED_LOCATION "${libjpeg}/install/lib/libjpeg.a"
  INTERFACE_INCLUDE_DIRECTORIES "${libjpeg}/install/include")
add_dependencies(JPEG::JPEG libjpeg_turbo)

add_link_options(-static -static-libgcc -static-libstdc++)

# clang-tidy (the lint-windows preset) reads the sources as Clang would for the
# target, with mingw-w64's own C++ headers, whose folder is named for the
# compiler's version ("12-posix" on Debian 12).
if(CMAKE_CXX_CLANG_TIDY)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpversion OUTPUT_VARIABLE gcc_version
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(headers "/usr/lib/gcc/${MINGW_TRIPLET}/${gcc_version}/include/c++")
  list(APPEND CMAKE_CXX_CLANG_TIDY "--extra-arg-before=--target=${MINGW_TRIPLET}"
    "--extra-arg-before=--sysroot=/usr/${MINGW_TRIPLET}" "--extra-arg=-isystem${headers}"
    "--extra-arg=-isystem${headers}/${MINGW_TRIPLET}" "--extra-arg=-isystem${headers}/backward"
    --extra-arg=-Wno-unknown-warning-option)
endif()

# Optimised as the Linux build is, at -O2: at -O3 GCC 12 warns falsely of
# overlapping copies inside libstdc++'s strings (-Wrestrict, GCC bug 105329).
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

if(RESOURCE_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  # The lint preset's clang-tidy checks our sources, not GoogleTest's.
  set_target_properties(gtest gtest_main PROPERTIES CXX_CLANG_TIDY "")
endif()

enable_language(RC)

# What the sources that call the Win32 API are built with: the wide API, no
# min/max macros, and nothing older than Vista, the oldest system the manifest
# names.
set(RESOURCE_WIN32_DEFINITIONS UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0600)

# The executables' version resource (resources/resource.rc) from the project's
# one version and the copyright line of LICENSE, in a header every resource
# script can include.
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" RESOURCE_COPYRIGHT REGEX "^Copyright \\(c\\) [^\"]+$" LIMIT_COUNT 1)
if(NOT RESOURCE_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line for the version resource")
endif()
# The holders after the years publish the program: the company of the
# version resource and the installer's publisher.
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" RESOURCE_PUBLISHER "${RESOURCE_COPYRIGHT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
set(RESOURCE_VERSION_HEADER "${CMAKE_BINARY_DIR}/version/resource_version.h")
configure_file("${PROJECT_SOURCE_DIR}/resources/resource_version.h.in" "${RESOURCE_VERSION_HEADER}" @ONLY)

# The same executable from the same source, wherever and whenever it is built:
# the linker stamps SOURCE_DATE_EPOCH, set as reproducible builds set it, into
# the PE header in place of the time it links. A commit changes it: CMake runs
# again after one (the history's log of HEAD), and the program, which depends
# on the file that holds the time, is linked again with the new one.
execute_process(COMMAND git -C "${PROJECT_SOURCE_DIR}" rev-parse --path-format=absolute --git-path logs/HEAD
  OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(head_log AND EXISTS "${head_log}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
endif()
execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/source-date-epoch"
  OUTPUT_VARIABLE RESOURCE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE)
set(RESOURCE_SOURCE_DATE_FILE "${CMAKE_BINARY_DIR}/source-date-epoch")
file(CONFIGURE OUTPUT "${RESOURCE_SOURCE_DATE_FILE}" CONTENT "${RESOURCE_SOURCE_DATE_EPOCH}\n")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${RESOURCE_SOURCE_DATE_EPOCH}")

# windows_program(<target>)
#
# The program as it ships: a release build links it stripped, for the debug
# information in the file would be only that of the C and C++ runtimes linked
# in (the program's own code is built without any), 39 % of the 32-bit file.
# Its sections start on pages of the file, so that a loader can map them from
# it: Wine reads every other section whole into memory of its own at each
# start (about 2 % of a start and 190 KiB resident; 24 KB more file).
function(windows_program target)
  target_link_options(${target} PRIVATE "$<$<CONFIG:Release,MinSizeRel>:-s>" "LINKER:--file-alignment=0x1000")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${RESOURCE_SOURCE_DATE_FILE}")
endfunction()

# windows_resources(<target> <file.rc> DEPENDS <file>...)
#
# Compiles <file.rc> into <target> with windres. The files it names, listed
# after DEPENDS (some of them made by the build), are looked for in their own
# directories in that order, so a file the build makes comes before a source
# of the same name (the unpacked icon before resources/leopard.ico), then the
# version header; and it is compiled again when any of them changes: windres
# reports no dependencies of its own.
function(windows_resources target rc)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "DEPENDS")
  cmake_path(ABSOLUTE_PATH rc BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  # A copy of the script of the target's own: a source's properties are its
  # directory's, and targets of one directory compile the same script with
  # files of their own.
  cmake_path(GET rc FILENAME name)
  set(copy "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}/${name}")
  configure_file("${rc}" "${copy}" COPYONLY)
  set(rc "${copy}")
  set(dirs)
  foreach(file IN LISTS ARG_DEPENDS)
    cmake_path(GET file PARENT_PATH dir)
    list(APPEND dirs "${dir}")
  endforeach()
  list(APPEND dirs "${CMAKE_BINARY_DIR}/version")
  list(REMOVE_DUPLICATES dirs)
  target_sources(${target} PRIVATE "${rc}")
  set_property(SOURCE "${rc}" TARGET_DIRECTORY ${target} APPEND PROPERTY INCLUDE_DIRECTORIES ${dirs})
  set_property(SOURCE "${rc}" TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${ARG_DEPENDS} "${RESOURCE_VERSION_HEADER}")
endfunction()
