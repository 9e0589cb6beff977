# The build-time tools of a cross build, built for the build host in a tree of
# their own (host-tools/ in the build tree) from this same source, configured
# with RESOURCE_TOOLS_ONLY, so that it holds nothing else. The steps that run
# them find them with host_tool() (tools/host_tool.cmake). The tree is built
# again whenever the build runs, which costs nothing when it is up to date.
include(ExternalProject)
set(RESOURCE_HOST_TOOLS_DIR "${CMAKE_BINARY_DIR}/host-tools/tools" CACHE INTERNAL "")
ExternalProject_Add(host_tools
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/host-tools"
  PREFIX "${CMAKE_BINARY_DIR}/host-tools-steps"
  CMAKE_ARGS -DRESOURCE_TOOLS_ONLY=ON -DRESOURCE_TESTS=OFF -DRESOURCE_BENCH=OFF -DCMAKE_BUILD_TYPE=Release
             -DRESOURCE_WERROR=${RESOURCE_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS "${RESOURCE_HOST_TOOLS_DIR}/compile_form" "${RESOURCE_HOST_TOOLS_DIR}/unpack_icon"
  USES_TERMINAL_BUILD OFF)
