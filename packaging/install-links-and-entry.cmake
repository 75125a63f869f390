# Run by `cmake --install` (and so by CPack): links each command in bin/ to its program in
# lib/tarvin-updater/bin/, relative so that the links hold wherever the folder is unpacked,
# and writes the menu entry with the installed command's path.
#   TARVIN_PROGRAMS: the programs built; TARVIN_PROGRAM_DIR: where they are installed;
#   TARVIN_DESKTOP_ENTRY: the menu entry, translated, with the command still to fill in.
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${prefix}/bin")
foreach(program IN LISTS TARVIN_PROGRAMS)
  set(link "${prefix}/bin/${program}")
  message(STATUS "Installing: ${link}")
  file(REMOVE "${link}")
  file(CREATE_LINK "../${TARVIN_PROGRAM_DIR}/${program}" "${link}" SYMBOLIC)
endforeach()
# No policies are set here: list(FIND), not IN_LIST.
list(FIND TARVIN_PROGRAMS tarvin-updater updater)
if(updater GREATER -1)
  set(TARVIN_COMMAND "${CMAKE_INSTALL_PREFIX}/bin/tarvin-updater")
  set(entry "${prefix}/share/applications/tarvin-updater.desktop")
  message(STATUS "Installing: ${entry}")
  configure_file("${TARVIN_DESKTOP_ENTRY}" "${entry}" @ONLY)
endif()
