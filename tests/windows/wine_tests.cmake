# What the tests that run Windows programs under Wine share.
include_guard(GLOBAL)

# wine_prefix_fixture(<stem> <prefix> <fixture> LABELS <label>... [SERVER <test>] [IN <launcher>...])
#
# The tests <stem>Create and <stem>Remove: the Wine prefix <prefix> made before
# the tests that require <fixture> and removed after them, each step through
# <launcher> where one is given. With SERVER, the test <test> starts the
# prefix's server after it is made, kept running from test to test: each test
# has an X server of its own, and Wine started cold for each took about three
# times as long to show the window. Removing the prefix stops it. The server
# leaves for the background, where it must not hold the test's output open.
function(wine_prefix_fixture stem prefix fixture)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "SERVER" "LABELS;IN")
  set(script "${PROJECT_SOURCE_DIR}/tests/windows/wine-prefix")
  add_test(NAME ${stem}Create COMMAND ${arg_IN} "${script}" create "${prefix}")
  add_test(NAME ${stem}Remove COMMAND ${arg_IN} "${script}" remove "${prefix}")
  set_tests_properties(${stem}Create PROPERTIES FIXTURES_SETUP ${fixture} LABELS "${arg_LABELS}")
  set_tests_properties(${stem}Remove PROPERTIES FIXTURES_CLEANUP ${fixture} LABELS "${arg_LABELS}")
  if(arg_SERVER)
    add_test(NAME ${arg_SERVER} COMMAND ${arg_IN} sh -c "exec \"$0\" -p </dev/null >/dev/null 2>&1" "${WINESERVER64_PROGRAM}")
    set_tests_properties(${arg_SERVER} PROPERTIES FIXTURES_SETUP ${fixture} DEPENDS ${stem}Create
      ENVIRONMENT "WINEPREFIX=${prefix}" LABELS "${arg_LABELS}")
  endif()
endfunction()

# wine_test_program(<target> RUN <wine-run> PREFIX <prefix> PATIENCE <seconds>
#                   SOURCES <file>... [DEFINITIONS <name>=<value>...])
#
# A Linux test program that starts Windows programs through <wine-run> in
# <prefix>, waits up to <seconds> for a window, finds it with the x64 tree's
# window probe and compares what it shows with the program's art; the
# programs it starts are named in DEFINITIONS. Find JPEG and PNG first.
function(wine_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RUN;PREFIX;PATIENCE" "SOURCES;DEFINITIONS")
  add_executable(${target} ${arg_SOURCES} "${PROJECT_SOURCE_DIR}/tests/unit/jpeg_codec.cpp")
  target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS}
    WINDOW_PROBE="${RESOURCE_WINDOWS_X64_TREE}/tests/windows/window_probe.exe"
    WINE_RUN="${arg_RUN}"
    WINE_PREFIX="${arg_PREFIX}"
    WINE_START_PATIENCE_SECONDS=${arg_PATIENCE}
    LEOPARD_JPEG="${PROJECT_SOURCE_DIR}/resources/leopard.jpg"
    LEOPARD_ICONS="${PROJECT_SOURCE_DIR}/resources/icons"
  )
  target_link_libraries(${target} PRIVATE e2e_support JPEG::JPEG PNG::PNG GTest::gtest_main)
endfunction()
