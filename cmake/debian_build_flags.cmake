# The package's build takes Debian's own flags, as debhelper builds a package:
# what dpkg-buildflags gives with every hardening feature (the stack protector,
# FORTIFY, RELRO and BIND_NOW; GCC makes PIE by default), its optimisation and
# the source folder mapped out of the debug information. CMake reads no
# CPPFLAGS, so they go with the compiler's flags, as debhelper folds them into
# CXXFLAGS. The build type is None, so these are all the flags there are.
function(resource_debian_build_flag name out)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get ${name}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed: the package's build needs dpkg-dev (scripts/install-deps package)")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

resource_debian_build_flag(CXXFLAGS cxxflags)
resource_debian_build_flag(CPPFLAGS cppflags)
resource_debian_build_flag(LDFLAGS ldflags)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${cxxflags};${cppflags}>")
add_link_options(${ldflags})
# dpkg-buildflags maps the folder it runs in; a build folder outside it too.
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE binary_inside)
if(NOT binary_inside)
  add_compile_options("-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()
message(STATUS "Debian's build flags: ${cxxflags} ${cppflags}; linking ${ldflags}")
