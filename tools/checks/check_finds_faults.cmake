# Runs a check over a small tree with one fault of each kind and compares the lines it prints with
# the expected ones (expected.txt in the tree), so a check that stops finding faults (or starts
# finding wrong ones) fails too. A check prints each fault on a line of its own; the lines CMake
# adds around the final error (indented, or "CMake Error …") are not faults.
#   cmake -DCHECK=<check.cmake> -DFIXTURE=<fixture folder> [-DCHECK_ARGS=<-D…;…>] -P check_finds_faults.cmake
# CHECK_ARGS are the check's own settings, from the fixture folder; the include check's by default.
cmake_minimum_required(VERSION 3.24)

if(NOT DEFINED CHECK_ARGS)
  set(CHECK_ARGS -DROOT=. -DEXCEPTIONS=allowed.txt)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} ${CHECK_ARGS} -P ${CHECK}
  WORKING_DIRECTORY ${FIXTURE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with faults in it:\n${output}")
endif()

string(REPLACE "\n" ";" lines "${output}")
set(found)
foreach(line IN LISTS lines)
  if(NOT line STREQUAL "" AND NOT line MATCHES "^([ \t]|CMake Error|-- )")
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
get_filename_component(check_name ${CHECK} NAME_WE)
message(STATUS "${check_name} reports every planted fault and nothing else")
