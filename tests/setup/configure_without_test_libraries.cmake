# Configures the project afresh in BINARY_DIR as on a machine without
# GoogleTest and Google Benchmark: the configure succeeds, says in one line
# what it leaves out, and keeps the program and nothing of the tests and
# benchmarks.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DGENERATOR=... -DCXX=... -P configure_without_test_libraries.cmake
file(REMOVE_RECURSE "${BINARY_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}"
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
          -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the configure failed (${result}):\n${output}\n${errors}")
endif()

string(REGEX MATCHALL "[^\n]*Not built[^\n]*" skipped "${output}")
list(LENGTH skipped lines)
if(NOT lines EQUAL 1 OR NOT skipped MATCHES "GoogleTest" OR NOT skipped MATCHES "Google Benchmark")
  message(FATAL_ERROR "not one line naming both libraries:\n${output}")
endif()

file(READ "${BINARY_DIR}/compile_commands.json" commands)
foreach(wanted IN ITEMS app/main.cpp app/Unit1.cpp platform/xml/ documents/ status/ platform/ui/)
  string(FIND "${commands}" "\"file\": \"${SOURCE_DIR}/${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${wanted} is not built")
  endif()
endforeach()
foreach(unwanted IN ITEMS tests/ bench/)
  string(FIND "${commands}" "\"file\": \"${SOURCE_DIR}/${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${unwanted} is built without its library")
  endif()
endforeach()
file(REMOVE_RECURSE "${BINARY_DIR}")
