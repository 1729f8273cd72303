# Include-direction check over the client's sources: every `#include "…"` of a file may only reach
# its own layer or a layer below it. Run as a CTest test (see tools/checks/CMakeLists.txt):
#   cmake -DROOT=<src/app> -DEXCEPTIONS=<allow-list file> -P include_layers.cmake
#
# Layers, top to bottom (a layer may include itself and what its row names):
#   top           composition/, main.cpp, startup_sequence.*, app_main.h   anything
#   presentation  presentation/                presentation, theme, data, platform, domain, core
#   theme         theme/                       theme, domain, core
#   data          data/                        data, platform, domain, core
#   platform      platform/                    platform, domain, core
#   domain        domain/                      domain, core
#   core          core/                        core
# Inside presentation two narrower rules hold. Of data it may include only the frame decoders' typed
# signals (data/datasources/websocket/*_decoder.h) and the data services (data/services/**/*_service.h);
# the rest of data (the WebSocket client, repositories, storage) it reaches through domain interfaces.
# And its folders are rooms in ranks, a room including its own rank and those below (the QML views sit
# above them all and are not C++):
#   view models   presentation/screens/, presentation/widgets/   the C++ beside the views
#   navigation    presentation/navigation/                       the page stack and the seams over holders
#   holders       presentation/providers/                        state holders and their collaborators
#   helpers       presentation/services/, presentation/utils/    services, rules and texts without a view
# A file of presentation outside every room fails too.
#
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
set(_allowed_theme theme domain core)
set(_allowed_data data platform domain core)
set(_allowed_platform platform domain core)
set(_allowed_domain domain core)
set(_allowed_core core)

set(_rule_presentation "presentation/ may include presentation, theme, data, platform, domain, core")
set(_rule_theme "theme/ may include theme, domain, core")
set(_rule_data "data/ may include data, platform, domain, core")
set(_rule_platform "platform/ may include platform, domain, core")
set(_rule_domain "domain/ may include domain, core")
set(_rule_core "core/ may include core only")

set(_presentation_data "^data/(datasources/websocket/[a-z0-9_]+_decoder|services/([a-z0-9_]+/)*[a-z0-9_]+_service)[.]h$")
set(_rule_presentation_data "presentation/ may include of data only the frame decoders (data/datasources/websocket/*_decoder.h) and the services (data/services/**/*_service.h)")

set(_room_rank_screens 4)
set(_room_rank_widgets 4)
set(_room_rank_navigation 3)
set(_room_rank_providers 2)
set(_room_rank_services 1)
set(_room_rank_utils 1)
set(_room_rule_3 "presentation/navigation/ may include navigation, providers, services, utils")
set(_room_rule_2 "presentation/providers/ may include providers, services, utils")
set(_room_rule_1 "presentation/services/ and presentation/utils/ may include services, utils")

# The rank of a path's room inside presentation, or "" when it lies in no room.
function(_room_rank_of relpath out)
  set(_rank "")
  if(relpath MATCHES "^presentation/([^/]+)/")
    if(DEFINED _room_rank_${CMAKE_MATCH_1})
      set(_rank ${_room_rank_${CMAKE_MATCH_1}})
    endif()
  endif()
  set(${out} "${_rank}" PARENT_SCOPE)
endfunction()

# The rule a presentation file's include of `layer` breaks inside presentation, or "" when none.
function(_presentation_rule source include layer out)
  set(_rule "")
  if(layer STREQUAL "data" AND NOT include MATCHES "${_presentation_data}")
    set(_rule "${_rule_presentation_data}")
  elseif(layer STREQUAL "presentation")
    _room_rank_of("${source}" _from_rank)
    _room_rank_of("${include}" _to_rank)
    if(NOT _from_rank STREQUAL "" AND NOT _to_rank STREQUAL "" AND _to_rank GREATER _from_rank)
      set(_rule "${_room_rule_${_from_rank}}")
    endif()
  endif()
  set(${out} "${_rule}" PARENT_SCOPE)
endfunction()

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
  if(_from STREQUAL "presentation")
    _room_rank_of("${_source}" _rank)
    if(_rank STREQUAL "")
      _fail("${_source}: the folder belongs to no room of presentation, give it a row in tools/checks/include_layers.cmake")
    endif()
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
    if(NOT _to IN_LIST _allowed_${_from})
      set(_rule "${_rule_${_from}}")
    elseif(_from STREQUAL "presentation")
      _presentation_rule("${_source}" "${_include}" "${_to}" _rule)
      if(_to STREQUAL "presentation" AND _include MATCHES "^(presentation/[^/]+)/")
        set(_to "${CMAKE_MATCH_1}")
      endif()
    else()
      set(_rule "")
    endif()
    if(_rule STREQUAL "")
      continue()
    endif()
    set(_pair "${_source} -> ${_include}")
    if(_pair IN_LIST _exceptions)
      list(APPEND _exceptions_used "${_pair}")
      continue()
    endif()
    _fail("${_source} includes \"${_include}\" (${_to}): ${_rule}")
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
