# cmake -P: the include rules the compiler cannot see (cmake/Layers.cmake).
#   - A header of the core includes the project's headers by their path
#     relative to its own folder: "Name.h" within its layer, "../layer/Name.h"
#     of a layer below it, never a layer above (and never by root, which a
#     front end compiling it would not have).
#   - No source file, and no front end's header, includes by a path leading
#     out of its own folder ("../"): that would pass by the include roots.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Layers.cmake)

set(problems "")
function(include_lines out file)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS PELTO_LAYERS)
  list(FIND PELTO_LAYERS ${layer} at)
  file(GLOB headers ${PELTO_SOURCE_ROOT}/${layer}/*.h)
  foreach(header IN LISTS headers)
    include_lines(lines ${header})
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" path "${line}")
      if(path MATCHES "^[^/]+$")
        continue()  # its own layer's
      elseif(path MATCHES "^\\.\\./([a-z]+)/[^/]+$")
        list(FIND PELTO_LAYERS ${CMAKE_MATCH_1} other)
        if(other GREATER_EQUAL 0 AND other LESS at)
          continue()
        endif()
      endif()
      list(APPEND problems "${header}: #include \"${path}\"")
    endforeach()
  endforeach()
endforeach()

file(GLOB_RECURSE sources ${PELTO_SOURCE_ROOT}/*.cpp ${PELTO_SOURCE_ROOT}/cli/*.h
     ${PELTO_SOURCE_ROOT}/ui/*.h)
foreach(file IN LISTS sources)
  include_lines(lines ${file})
  foreach(line IN LISTS lines)
    if(line MATCHES "\"\\.\\./")
      list(APPEND problems "${file}: ${line}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes that break the layers' rules (cmake/Layers.cmake):\n  ${text}")
endif()
