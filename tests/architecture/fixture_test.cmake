# The check on a small tree of wrong includes: it fails, names each one (up, across, one front
# end into another, a room's test above its room) and none of the includes a room may make.
#   cmake -DCHECK=<check_includes.cmake> -DROOMS=<rooms.cmake> -DFIXTURE=<tree> -P fixture_test.cmake
cmake_minimum_required(VERSION 3.18)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DROOMS=${ROOMS} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree of wrong includes")
endif()
foreach(fault "text/up.h: #include \"transfer/packet.h\""
              "transfer/across.cpp: #include \"ports/port_match.h\""
              "cli/beside.cpp: #include \"app/ids.h\""
              "tests/ports/up_test.cpp: #include \"midi/midi_output.h\""
              "4 include\\(s\\) point up or across")
  if(NOT output MATCHES "${fault}")
    message(FATAL_ERROR "the check did not name: ${fault}")
  endif()
endforeach()
foreach(fine "fine" "cli/beside.cpp: #include \"midi/midi_output.h\"")
  if(output MATCHES "${fine}")
    message(FATAL_ERROR "the check refused an include its room may make: ${fine}")
  endif()
endforeach()
