# Fails when a file of a core folder includes a header of a layer it may not
# use. Run as
#   cmake -DROOT=<core folder> -DLAYERS=<table> -P check_layers.cmake
# The table has one line per layer: the folder, a colon, and the folders it
# may include besides its own ("engine: project spectra"). Includes of the
# form "folder/header.h" are checked when the folder is a layer of the
# table; other includes (system headers, common/) are not layers and pass.
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DROOT=DIR -DLAYERS=FILE -P check_layers.cmake")
endif()

file(STRINGS ${LAYERS} table_lines)
set(layers "")
foreach(line IN LISTS table_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Za-z0-9_]+):(.*)$")
    message(FATAL_ERROR "${LAYERS}: cannot read the line '${line}'")
  endif()
  set(layer ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "[A-Za-z0-9_]+" allowed "${CMAKE_MATCH_2}")
  list(APPEND layers ${layer})
  set(allowed_${layer} ${layer} ${allowed})
endforeach()

set(violations 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp
       ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.c)
  foreach(file IN LISTS files)
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    file(STRINGS ${ROOT}/${file} all_lines)
    foreach(include IN LISTS lines)
      if(NOT include MATCHES "\"([A-Za-z0-9_]+)/([^\"]+)\"")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      set(header ${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
      list(FIND layers ${target} is_layer)
      list(FIND allowed_${layer} ${target} is_allowed)
      if(is_layer GREATER_EQUAL 0 AND is_allowed LESS 0)
        list(FIND all_lines "${include}" index)
        math(EXPR number "${index} + 1")
        message(SEND_ERROR "${file}:${number} includes ${header}, a layer above ${layer}")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layers of ${LAYERS}")
endif()
list(LENGTH layers count)
message(STATUS "${count} layers of ${ROOT} include only what lies below them")
