# The harness that drives a program on a private X server: the end-to-end tests
# and the headless run share it, so whichever includes this first defines it.
include_guard(GLOBAL)
if(NOT TARGET X11::Xtst)
  message(FATAL_ERROR "The XTest library is missing: install libxtst-dev")
endif()
add_library(e2e_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x_session.cpp
)
target_include_directories(e2e_support PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(e2e_support PRIVATE X11::X11 X11::Xtst)
