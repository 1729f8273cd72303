# Compiles a target's sources in batches (unity builds). Nearly all of a source's compile time here
# goes to what it shares with every other (Qt, QCoro and the standard library: their headers, and
# the templates each file instantiates and optimises again); eight sources compiled as one take
# about an eighth of the time.
#
# A source's batch follows from a hash of its own path, not from its place in the list, so adding or
# removing a file never gives the others new batch-mates. File-local names (anonymous namespaces,
# `static` functions) of one batch share a scope: two files whose local helpers have the same name
# fail to build when they share a batch, and their helpers then get distinct names.
option(VINTORRA_BATCHED_BUILD "Compile sources in batches (unity builds)" ON)

# Batches the target's own sources (those named by regex, relative to the project's source or build
# folder), under the given batch name prefix.
function(_vintorra_batch target regex prefix)
  get_target_property(_sources ${target} SOURCES)
  set(_cpp)
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "${regex}" AND NOT _source MATCHES "^\\$<")
      list(APPEND _cpp ${_source})
    endif()
  endforeach()
  list(LENGTH _cpp _count)
  # About eight to a batch; the number of batches only changes at powers of two, so batches are
  # reshuffled rarely as a target grows.
  math(EXPR _wanted "${_count} / 8")
  set(_groups 1)
  while(_groups LESS_EQUAL _wanted)
    math(EXPR _groups "${_groups} * 2")
  endwhile()
  if(_groups GREATER 1)
    math(EXPR _groups "${_groups} / 2")
  endif()
  foreach(_source IN LISTS _cpp)
    if(_source MATCHES "^${PROJECT_BINARY_DIR}/")
      file(RELATIVE_PATH _relative ${PROJECT_BINARY_DIR} ${_source})
    else()
      file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_source})
    endif()
    string(MD5 _hash "${_relative}")
    string(SUBSTRING "${_hash}" 0 6 _hex)
    math(EXPR _group "0x${_hex} % ${_groups}")
    set_property(SOURCE ${_source} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${prefix}${_group}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

function(vintorra_batch_sources target)
  if(NOT VINTORRA_BATCHED_BUILD)
    return()
  endif()
  _vintorra_batch(${target} "\\.cpp$" batch)
  # In a batch every source is an included file, and GCC takes a type of a file's anonymous
  # namespace inside a coroutine frame or a test's base class for a header's type leaking out.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# The C++ that qmlcachegen makes of a QML module's files, batched the same way (each file's code
# sits in a namespace of its own). Call after qt_add_qml_module.
function(vintorra_batch_compiled_qml target)
  if(NOT VINTORRA_BATCHED_BUILD)
    return()
  endif()
  _vintorra_batch(${target} "/\\.rcc/qmlcache/.*_qml\\.cpp$" qml)
endfunction()
