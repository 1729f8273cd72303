# Include-direction check over the client's sources: every `#include "…"` of a file may only reach
# its own layer or a layer below it. Run as a CTest test (see tools/checks/CMakeLists.txt):
#   cmake -DROOT=<src/app> -DEXCEPTIONS=<allow-list file> -P include_layers.cmake
#
# Layers, top to bottom (a layer may include itself and what its row names):
#   top           composition/, main.cpp, startup_sequence.*, app_main.h   anything
#   presentation  presentation/, theme/        presentation, theme, data, platform, domain, core
#   data          data/                        data, platform, domain, core
#   platform      platform/                    platform, domain, core
#   domain        domain/                      domain, core
#   core          core/                        core
# An include is named from ROOT ("core/utils/clock.h"); a bare name that exists beside the including
# file, or a generated file (".moc"), belongs to the includer's own layer. A file in a folder that no
# row names fails too, so a new top folder gets its place in the table before it gets code.
#
# The allow-list holds lines "<file> -> <include>" (paths from ROOT); "#" starts a comment. Every
# entry must still be needed: one that matches no include fails, so a fixed file leaves no stale
# permission behind.
cmake_minimum_required(VERSION 3.24)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "include_layers: ROOT must name the source folder (got '${ROOT}')")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(_allowed_presentation presentation theme data platform domain core)
set(_allowed_theme ${_allowed_presentation})
set(_allowed_data data platform domain core)
set(_allowed_platform platform domain core)
set(_allowed_domain domain core)
set(_allowed_core core)

set(_rule_presentation "presentation/ and theme/ may include presentation, theme, data, platform, domain, core")
set(_rule_theme "${_rule_presentation}")
set(_rule_data "data/ may include data, platform, domain, core")
set(_rule_platform "platform/ may include platform, domain, core")
set(_rule_domain "domain/ may include domain, core")
set(_rule_core "core/ may include core only")

# The layer of a path relative to ROOT, or "" when no row names it.
function(_layer_of relpath out)
  if(relpath MATCHES "^(main\\.cpp|startup_sequence\\.(h|cpp)|app_main\\.h)$")
    set(${out} top PARENT_SCOPE)
  elseif(relpath MATCHES "^composition/")
    set(${out} top PARENT_SCOPE)
  elseif(relpath MATCHES "^(presentation|theme|data|platform|domain|core)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(_exceptions)
set(_exceptions_used)
if(EXCEPTIONS)
  if(NOT EXISTS "${EXCEPTIONS}")
    message(FATAL_ERROR "include_layers: allow-list '${EXCEPTIONS}' does not exist")
  endif()
  file(STRINGS "${EXCEPTIONS}" _lines)
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "#.*$" "" _line "${_line}")
    string(STRIP "${_line}" _line)
    if(_line STREQUAL "")
      continue()
    endif()
    if(NOT _line MATCHES "^([^ ]+) +-> +([^ ]+)$")
      message(FATAL_ERROR "include_layers: ${EXCEPTIONS}: cannot read '${_line}' (want '<file> -> <include>')")
    endif()
    list(APPEND _exceptions "${CMAKE_MATCH_1} -> ${CMAKE_MATCH_2}")
  endforeach()
endif()

file(GLOB_RECURSE _sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT _sources)
set(_failures 0)
set(_checked 0)
# Plain lines (message(SEND_ERROR) would fold them), one per fault, then one failure at the end.
macro(_fail text)
  message(NOTICE "${text}")
  math(EXPR _failures "${_failures} + 1")
endmacro()
foreach(_source IN LISTS _sources)
  _layer_of("${_source}" _from)
  if(_from STREQUAL "")
    _fail("${_source}: the folder belongs to no layer, give it a row in tools/checks/include_layers.cmake")
    continue()
  endif()
  if(_from STREQUAL "top")
    continue() # the composition root may include anything
  endif()
  get_filename_component(_dir "${_source}" DIRECTORY)
  file(STRINGS "${ROOT}/${_source}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line IN LISTS _includes)
    if(NOT _line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(_include "${CMAKE_MATCH_1}")
    math(EXPR _checked "${_checked} + 1")
    if(_include MATCHES "\\.moc$" OR (NOT _dir STREQUAL "" AND EXISTS "${ROOT}/${_dir}/${_include}"))
      continue() # beside the includer or generated for it: its own layer
    endif()
    _layer_of("${_include}" _to)
    if(_to STREQUAL "")
      if(NOT EXISTS "${ROOT}/${_include}")
        continue() # not one of ours (a system or generated header written with quotes)
      endif()
      set(_to "a folder of no layer")
    endif()
    if(_to IN_LIST _allowed_${_from})
      continue()
    endif()
    set(_pair "${_source} -> ${_include}")
    if(_pair IN_LIST _exceptions)
      list(APPEND _exceptions_used "${_pair}")
      continue()
    endif()
    _fail("${_source} includes \"${_include}\" (${_to}): ${_rule_${_from}}")
  endforeach()
endforeach()

foreach(_pair IN LISTS _exceptions)
  if(NOT _pair IN_LIST _exceptions_used)
    _fail("${EXCEPTIONS}: '${_pair}' is allowed but no longer happens, remove the line")
  endif()
endforeach()

list(LENGTH _sources _files)
if(_files EQUAL 0)
  message(FATAL_ERROR "include_layers: no sources under ${ROOT}")
endif()
if(_failures GREATER 0)
  message(FATAL_ERROR "include_layers: ${_failures} fault(s); the layers are listed in docs/architecture.md (Layers and checks)")
endif()
message(STATUS "include_layers: ${_files} files, ${_checked} includes, all in direction")
