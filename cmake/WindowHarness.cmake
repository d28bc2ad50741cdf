# kestrow_window_harness(<target>)
#
# Gives a test or benchmark program the acceptance tests' hand on the real program's window
# (tests/acceptance/kestrow_window.h, the library kestrow_acceptance_harness that the acceptance tests'
# folder builds once): the program it starts, the driver library it preloads into it, and the pictures
# it takes in screenshots/ of that folder's build folder. The program and the driver are built first.
function(kestrow_window_harness target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/acceptance)
  target_link_libraries(${target} PRIVATE kestrow_acceptance_harness)
  add_dependencies(${target} kestrow kestrow_window_driver)
endfunction()
