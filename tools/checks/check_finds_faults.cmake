# Runs the include-direction check over a small tree with one fault of each kind and compares the
# lines it prints with the expected ones, so a check that stops finding faults (or starts finding
# wrong ones) fails too.
#   cmake -DCHECK=<include_layers.cmake> -DFIXTURE=<fixture folder> -P include_layers_selftest.cmake
cmake_minimum_required(VERSION 3.24)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=. -DEXCEPTIONS=allowed.txt -P ${CHECK}
  WORKING_DIRECTORY ${FIXTURE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with wrong-way includes:\n${output}")
endif()

string(REPLACE "\n" ";" lines "${output}")
set(found)
foreach(line IN LISTS lines)
  if(line MATCHES " includes \"| belongs to no layer| belongs to no room|allowed but no longer happens")
    list(APPEND found "${line}")
  endif()
endforeach()
file(STRINGS ${FIXTURE}/expected.txt expected)
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found_text "${found}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "the check reported\n  ${found_text}\nexpected\n  ${expected_text}")
endif()
message(STATUS "include_layers reports every planted fault and nothing else")
