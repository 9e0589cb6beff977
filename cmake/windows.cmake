# What a Windows build needs beyond the toolchain file: libjpeg-turbo built for
# the target from Debian's source package, GoogleTest from its source, and a
# static link, so that an executable imports only Windows' own DLLs.

# libjpeg-turbo is fetched and built once per build tree, when CMake first runs
# (a few minutes); later runs find it built.
set(RESOURCE_LIBJPEG_DIR "${CMAKE_BINARY_DIR}/libjpeg-turbo")
message(STATUS "libjpeg-turbo for Windows in ${RESOURCE_LIBJPEG_DIR}")
execute_process(
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/build-libjpeg-turbo" "${CMAKE_TOOLCHAIN_FILE}" "${RESOURCE_LIBJPEG_DIR}"
  OUTPUT_FILE "${RESOURCE_LIBJPEG_DIR}.log"
  ERROR_FILE "${RESOURCE_LIBJPEG_DIR}.log"
  RESULT_VARIABLE libjpeg_result)
if(NOT libjpeg_result EQUAL 0)
  file(READ "${RESOURCE_LIBJPEG_DIR}.log" libjpeg_log)
  message(FATAL_ERROR "${libjpeg_log}\nlibjpeg-turbo for Windows did not build (log: ${RESOURCE_LIBJPEG_DIR}.log)")
endif()
if(EXISTS "${RESOURCE_LIBJPEG_DIR}/install/source")
  file(STRINGS "${RESOURCE_LIBJPEG_DIR}/install/source" libjpeg_source LIMIT_COUNT 1)
  message(STATUS "libjpeg-turbo for Windows: Debian's source ${libjpeg_source}")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${RESOURCE_LIBJPEG_DIR}/install")

add_link_options(-static -static-libgcc -static-libstdc++)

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

# windows_test(<target>)
#
# Runs a GoogleTest executable as one test, under CMAKE_CROSSCOMPILING_EMULATOR
# (the x64 tree's wine-run) in the run's private prefix, the fixture
# wine_prefix (tests/CMakeLists.txt). One test per executable, not one per
# case: discovering the cases would run the executable under Wine while it is
# built, before any prefix exists. Without an emulator (the i686 tree, which
# this machine cannot run) the executable is built, not run.
function(windows_test target)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    LABELS unit
    FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT "WINEPREFIX=${RESOURCE_WINE_PREFIX}")
endfunction()
set(RESOURCE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
