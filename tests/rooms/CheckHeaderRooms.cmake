# Reads the headers the compiler saw for each object of src/ (ninja keeps
# them from the depfiles) and fails, naming the source and the header, when
# a folder reaches a header it must not: base/ and the core (layoutfile/,
# document/, commands/) no Qt, xcb, X11 or Wayland header; every folder but
# desktop/ no xcb, X11 or Wayland header.
# Run as: cmake -DNINJA=... -DBUILD_DIR=... -P CheckHeaderRooms.cmake
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t deps
  OUTPUT_VARIABLE deps RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja -t deps failed")
endif()
string(REPLACE "\n" ";" lines "${deps}")

set(windowing_pattern "/(xcb|X11)/|/wayland-[^/]*\\.h$|-client-protocol\\.h$")
set(qt_pattern "/qt6/|/Qt[A-Za-z]*/")
set(object "")
set(folder "")
set(faults "")
set(seen_core OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^(src/([a-z]+)/[^:]*\\.o): #deps")
    set(object ${CMAKE_MATCH_1})
    set(folder ${CMAKE_MATCH_2})
    if(folder MATCHES "^(base|layoutfile|document|commands)$")
      set(seen_core ON)
    endif()
  elseif(line MATCHES "^[^ ]")
    set(folder "")
  elseif(folder AND NOT folder STREQUAL "desktop")
    string(STRIP "${line}" header)
    if(folder MATCHES "^(base|layoutfile|document|commands)$" AND header MATCHES "${qt_pattern}")
      list(APPEND faults "${object} (${folder}/) reaches the Qt header ${header}")
    elseif(header MATCHES "${windowing_pattern}")
      list(APPEND faults "${object} (${folder}/) reaches the windowing-system header ${header}")
    endif()
  endif()
endforeach()

if(NOT seen_core)
  message(FATAL_ERROR "No dependency record of src/base or the core: build first")
endif()
if(faults)
  list(REMOVE_DUPLICATES faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Headers outside their room:\n${text}")
endif()
message(STATUS "Every folder of src/ reaches only the headers of its room")
