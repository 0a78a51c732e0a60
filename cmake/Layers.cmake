# The direction of the includes between the layers. Each folder may include
# its own headers and those of the folders listed for it; anything else is an
# upward (or sideways) include and fails the configure step. The same check
# runs as a test (tests/CMakeLists.txt), so a change is caught either way.
set(TW_LAYER_RULES
  "model:model platform/Platform.h"
  "storage:storage model platform/Platform.h"
  "rules:rules storage model platform/Platform.h"
  "sync:sync rules storage model platform/Platform.h"
  "forms:forms sync rules storage model platform/Platform.h"
  "app:app forms sync rules storage model platform"
  "platform/linux:platform"
  "platform:platform/Platform.h"
  "launcher:launcher model/Cp1252.h storage/Folders.h platform/linux/UserDataFolder.h"
)

function(tw_check_layers_in root)
  set(errors "")
  foreach(rule IN LISTS TW_LAYER_RULES)
    string(REPLACE ":" ";" parts "${rule}")
    list(GET parts 0 layer)
    list(GET parts 1 allowed)
    string(REPLACE " " ";" allowed "${allowed}")
    file(GLOB_RECURSE sources "${root}/${layer}/*.cpp" "${root}/${layer}/*.h")
    foreach(src IN LISTS sources)
      file(RELATIVE_PATH rel "${root}" "${src}")
      # A deeper rule (platform/linux) owns its files.
      if(layer STREQUAL "platform" AND rel MATCHES "^platform/linux/")
        continue()
      endif()
      file(STRINGS "${src}" includes REGEX "^#include \"[^\"]+\"")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        if(NOT header MATCHES "/")
          continue()
        endif()
        set(ok FALSE)
        foreach(prefix IN LISTS allowed)
          if(header STREQUAL prefix OR header MATCHES "^${prefix}/")
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          string(APPEND errors "  ${rel} includes ${header}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Includes against the direction of the layers:\n${errors}")
  endif()
endfunction()

macro(tw_check_layers)
  tw_check_layers_in("${CMAKE_CURRENT_SOURCE_DIR}")
endmacro()

# As a script: cmake -DROOT=<source dir> -P cmake/Layers.cmake
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ROOT)
  tw_check_layers_in("${ROOT}")
  message(STATUS "Layers: every include points down")
endif()
