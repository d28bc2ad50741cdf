# kestrow_window_harness(<target>)
#
# Gives a test or benchmark program the acceptance tests' hand on the real program's window
# (tests/acceptance/kestrow_window.cpp): the program it starts, the driver library it preloads into
# it, and a folder for the pictures it takes (screenshots/ of the target's build folder). Needs the
# program and the driver, which the acceptance tests' folder defines.
function(kestrow_window_harness target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/acceptance/kestrow_window.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/acceptance)
  target_compile_definitions(${target} PRIVATE KESTROW_BINARY="$<TARGET_FILE:kestrow>"
    KESTROW_WINDOW_DRIVER_LIBRARY="$<TARGET_FILE:kestrow_window_driver>"
    KESTROW_SCREENSHOTS="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
  # The harness reports a program that would not quit through GoogleTest.
  target_link_libraries(${target} PRIVATE GTest::gtest)
  add_dependencies(${target} kestrow kestrow_window_driver)
endfunction()
