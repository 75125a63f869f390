# The rooms of the tree, each a folder, and what each may include: the rooms below it,
# never one above or beside it. Each core room is one library, tarvin_<room>, linking
# exactly the rooms listed here; the build and the architecture test (tests/architecture)
# both read this list, so it is said once.
set(TARVIN_CORE_ROOMS platform text firmware transfer ports midi)
set(TARVIN_FRONT_ROOMS app cli tools)

# The operating system's services: the ground.
set(TARVIN_ROOM_platform)
# The texts users read, their catalogues, and what makes text safe to show.
set(TARVIN_ROOM_text platform)
# The loader: Intel HEX and raw files into the image the engine sends.
set(TARVIN_ROOM_firmware text platform)
# The protocol and the engine: packets, pacing, the schedule, its outputs and judgements.
set(TARVIN_ROOM_transfer firmware text platform)
# The rules for the MIDI services' port names.
set(TARVIN_ROOM_ports text platform)
# The MIDI back end: outputs, inputs and each service's destination guard.
set(TARVIN_ROOM_midi transfer ports text platform)
# The front ends stand on the whole core and on none of each other.
foreach(front IN LISTS TARVIN_FRONT_ROOMS)
  set(TARVIN_ROOM_${front} midi ports transfer firmware text platform)
endforeach()

# The libraries of the rooms `room` may include, in OUT.
function(tarvin_room_libraries room out)
  set(libraries)
  foreach(below IN LISTS TARVIN_ROOM_${room})
    list(APPEND libraries tarvin_${below})
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# The library of the core room `room` from its SOURCES, standing on the rooms listed above.
#   tarvin_add_room(ROOM SOURCE...)
function(tarvin_add_room room)
  add_library(tarvin_${room} STATIC ${ARGN})
  target_include_directories(tarvin_${room} PUBLIC ${PROJECT_SOURCE_DIR})
  tarvin_room_libraries(${room} rooms)
  target_link_libraries(tarvin_${room} PUBLIC ${rooms} PRIVATE tarvin_warnings)
endfunction()
