# Every program lands in build/<preset>/, so each one takes its name from its
# main source file by one rule, and CMake, which refuses two targets of one
# name, keeps two programs from meeting there. The rule: zorvandi_ and the
# file's path inside its top folder (tests/, benchmarks/ or fuzz/), without
# the extension, with _ for /:
#   tests/app/fatal_report_test.cpp   zorvandi_app_fatal_report_test
#   tests/e2e/fatal_report_test.sh    zorvandi_e2e_fatal_report_test
#   benchmarks/kernel_benchmarks.cpp  zorvandi_kernel_benchmarks
#   fuzz/decrypt_fuzzer.cpp           zorvandi_decrypt_fuzzer
# Test folders mirror the modules, so a test's name says which module it
# tests. The same name serves a ctest test that runs one program or script.
# The window program zorvandi and the command zorvandi-bench keep their own
# names; a folder's library is zorvandi_<folder>, except the core, bench.

# zorvandi_program_name(<variable> <source>): the name for <source>, a file
# of the current folder.
function(zorvandi_program_name variable source)
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
  cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
  cmake_path(REMOVE_EXTENSION path LAST_ONLY)
  string(REGEX REPLACE "^[^/]+/(.*)$" "\\1" path ${path})
  string(REPLACE "/" "_" path ${path})
  set(${variable} zorvandi_${path} PARENT_SCOPE)
endfunction()

# zorvandi_program(<variable> <main source> [<source>...] LIBRARIES <library>...):
# a program of the project, named by the rule above; its name goes to
# <variable>.
function(zorvandi_program variable main_source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LIBRARIES")
  zorvandi_program_name(name ${main_source})
  add_executable(${name} ${main_source} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} zorvandi_warnings)
  set(${variable} ${name} PARENT_SCOPE)
endfunction()
