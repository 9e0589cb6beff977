# `headless_run` shows the program working where no display is: it starts a
# private Xvfb, runs the program, presses its button, saves a screenshot of the
# window as PNG and closes the window as a window manager would.
include(${PROJECT_SOURCE_DIR}/tests/e2e/support.cmake)
add_executable(headless_run ${CMAKE_CURRENT_LIST_DIR}/headless_run.cpp)
target_compile_definitions(headless_run PRIVATE RESOURCE_PROGRAM="$<TARGET_FILE:resource>")
target_link_libraries(headless_run PRIVATE e2e_support)
add_dependencies(headless_run resource)
