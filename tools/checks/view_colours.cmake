# Colour check over the client's views: every colour a QML or JavaScript file of ROOT paints with
# comes from the theme (`Theme` in QML, src/app/theme/), never from a literal written in the view.
# Run as a CTest test (see tools/checks/CMakeLists.txt):
#   cmake -DROOT=<src/app> -P view_colours.cmake
#
# A fault is, outside comments:
#   - a string that spells a colour in hex: "#2BA9B3", '#80000000', "#fff";
#   - a string that names a colour: "white", "Black", "teal" (the SVG names Qt knows);
#   - a colour built from channels: Qt.rgba(…), Qt.hsla(…), Qt.hsva(…), also over a theme colour's
#     channels, which Qt.alpha(<theme colour>, <opacity>) says more plainly.
# Allowed: "transparent" (no paint at all), a theme colour at an opacity the view chooses
# (Qt.alpha), Qt.lighter/darker/tint of theme colours, and colours the data carries (a tag's
# colour, an avatar's seeded colour). Files under theme/ are the theme and are not checked.
# Each fault prints "<file>:<line>: <literal> …"; any fault fails the run.
cmake_minimum_required(VERSION 3.24)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "view_colours: ROOT must name the source folder (got '${ROOT}')")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# The colour names Qt accepts in a string (SVG 1.1), lower case; "transparent" is left out on purpose.
set(_colour_names
  aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet
  brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan
  darkblue darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta
  darkolivegreen darkorange darkorchid darkred darksalmon darkseagreen darkslateblue
  darkslategray darkslategrey darkturquoise darkviolet deeppink deepskyblue dimgray dimgrey
  dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold goldenrod gray
  grey green greenyellow honeydew hotpink indianred indigo ivory khaki lavender lavenderblush
  lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray lightgreen
  lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray lightslategrey
  lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine mediumblue
  mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise
  mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive
  olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred
  papayawhip peru pink plum powderblue purple red rosybrown royalblue saddlebrown salmon
  sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey snow
  springgreen steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow
  yellowgreen)


file(GLOB_RECURSE _views RELATIVE "${ROOT}" "${ROOT}/*.qml" "${ROOT}/*.js" "${ROOT}/*.mjs")
list(FILTER _views EXCLUDE REGEX "^theme/")
list(SORT _views)
if(NOT _views)
  message(FATAL_ERROR "view_colours: no QML files under ${ROOT}")
endif()

# A file is split into lines as a CMake list, so the characters a list treats specially stand in
# for control characters until a line is reported.
string(ASCII 1 _semicolon)
string(ASCII 2 _open)
string(ASCII 3 _close)
string(ASCII 4 _backslash)
macro(_restore var)
  string(REPLACE "${_semicolon}" ";" ${var} "${${var}}")
  string(REPLACE "${_open}" "[" ${var} "${${var}}")
  string(REPLACE "${_close}" "]" ${var} "${${var}}")
  string(REPLACE "${_backslash}" "\\" ${var} "${${var}}")
endmacro()

set(_failures 0)
# Plain lines (message(SEND_ERROR) would fold them), one per fault, then one failure at the end.
macro(_fail literal advice)
  set(_shown "${literal}")
  _restore(_shown)
  message(NOTICE "${_view}:${_number}: ${_shown}: ${advice}")
  math(EXPR _failures "${_failures} + 1")
endmacro()

foreach(_view IN LISTS _views)
  file(READ "${ROOT}/${_view}" _text)
  string(REPLACE ";" "${_semicolon}" _text "${_text}")
  string(REPLACE "[" "${_open}" _text "${_text}")
  string(REPLACE "]" "${_close}" _text "${_text}")
  string(REPLACE "\\" "${_backslash}" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_number 0)
  set(_in_block_comment FALSE)
  foreach(_line IN LISTS _lines)
    math(EXPR _number "${_number} + 1")
    # Strings first (a "//" or "/*" inside one is text), then comments end the code on the line.
    set(_code "")
    set(_strings "")
    while(NOT _line STREQUAL "")
      if(_in_block_comment)
        string(FIND "${_line}" "*/" _end)
        if(_end LESS 0)
          break()
        endif()
        math(EXPR _end "${_end} + 2")
        string(SUBSTRING "${_line}" ${_end} -1 _line)
        set(_in_block_comment FALSE)
        continue()
      endif()
      if(NOT _line MATCHES "^([^\"'/]*)(.*)$")
        break()
      endif()
      string(APPEND _code "${CMAKE_MATCH_1}")
      set(_line "${CMAKE_MATCH_2}")
      if(_line MATCHES "^(\"[^\"]*\"|'[^']*')(.*)$")
        list(APPEND _strings "${CMAKE_MATCH_1}")
        string(APPEND _code "\"\"")
        set(_line "${CMAKE_MATCH_2}")
      elseif(_line MATCHES "^//")
        break()
      elseif(_line MATCHES "^/\\*(.*)$")
        set(_line "${CMAKE_MATCH_1}")
        set(_in_block_comment TRUE)
      elseif(_line MATCHES "^(.)(.*)$")
        # a lone "/" (division), or a quote left open (a string over lines: not a colour)
        string(APPEND _code "${CMAKE_MATCH_1}")
        set(_line "${CMAKE_MATCH_2}")
      endif()
    endwhile()

    foreach(_string IN LISTS _strings)
      string(REGEX REPLACE "^.(.*).$" "\\1" _inner "${_string}")
      string(TOLOWER "${_inner}" _inner)
      if(_inner MATCHES "^#[0-9a-f][0-9a-f][0-9a-f]+$" OR _inner IN_LIST _colour_names)
        _fail("${_string}" "a literal colour, name it in the theme and read it from Theme")
      endif()
    endforeach()
    string(REGEX MATCHALL "Qt\\.(rgba|hsla|hsva)[ \t]*\\([^)]*\\)?" _built "${_code}")
    foreach(_call IN LISTS _built)
      _fail("${_call}" "a colour built from channels, use a theme colour (with Qt.alpha for an opacity)")
    endforeach()
  endforeach()
endforeach()

list(LENGTH _views _files)
if(_failures GREATER 0)
  message(FATAL_ERROR "view_colours: ${_failures} literal colour(s) in views; the rule is in docs/architecture.md (Layers and checks)")
endif()
message(STATUS "view_colours: ${_files} view files, every colour from the theme")
