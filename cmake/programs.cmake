# Every program lands in build/<preset>/, so each one takes its name from its
# place in the tree by one rule, and CMake, which refuses two targets of one
# name, keeps two programs from meeting there. The rule: zorvandi_ and the
# path inside its top folder (tests/, benchmarks/ or fuzz/) with _ for /:
# - a program built from one main source: the file's path, without the
#   extension;
#       tests/app/fatal_report_test.cpp   zorvandi_app_fatal_report_test
#       tests/e2e/fatal_report_test.sh    zorvandi_e2e_fatal_report_test
#       benchmarks/kernel_benchmarks.cpp  zorvandi_kernel_benchmarks
#       fuzz/decrypt_fuzzer.cpp           zorvandi_decrypt_fuzzer
# - a folder's GoogleTest program, which holds the tests of all the folder's
#   *_test.cpp files: the folder's path and _tests, or _<kind>_tests for the
#   files whose tests run under other ctest properties (tests/CMakeLists.txt);
#       tests/cli/*_test.cpp              zorvandi_cli_tests
#       tests/cli/run_test.cpp            zorvandi_cli_serial_tests
# Test folders mirror the modules, so a program's name says which module it
# tests. The same name serves a ctest test that runs one program or script;
# a GoogleTest program's tests keep their GoogleTest names in ctest.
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

# zorvandi_folder_program_name(<variable> <suffix>): the name of a program of
# the current folder as a whole, zorvandi_<folder>_<suffix>.
function(zorvandi_folder_program_name variable suffix)
  zorvandi_program_name(name ${suffix})
  set(${variable} ${name} PARENT_SCOPE)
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

# zorvandi_folder_program(<variable> <suffix> <source>... LIBRARIES <library>...):
# a program of the current folder as a whole, zorvandi_<folder>_<suffix>;
# its name goes to <variable>.
function(zorvandi_folder_program variable suffix)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LIBRARIES")
  zorvandi_folder_program_name(name ${suffix})
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} zorvandi_warnings)
  set(${variable} ${name} PARENT_SCOPE)
endfunction()
