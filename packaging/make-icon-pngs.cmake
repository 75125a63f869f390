# Renders the updater's SVG as the PNGs of the icon theme (OUTPUT/NxN/apps/tarvin-updater.png,
# one for each of SIZES) and writes EMBED, a C++ fragment holding those of WINDOW_SIZES as
# byte arrays, for the window to give the window manager without looking for installed files.
# The sizes are separated by commas.
#   cmake -DSVG=icon.svg -DOUTPUT=hicolor -DSIZES=16,32 -DWINDOW_SIZES=16 -DEMBED=icons.inc
#         -P make-icon-pngs.cmake
cmake_policy(VERSION 3.18)
foreach(variable SVG OUTPUT SIZES WINDOW_SIZES EMBED)
  if(NOT ${variable})
    message(FATAL_ERROR "make-icon-pngs.cmake needs -D${variable}=...")
  endif()
endforeach()
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
string(REPLACE "," ";" SIZES "${SIZES}")
string(REPLACE "," ";" WINDOW_SIZES "${WINDOW_SIZES}")

foreach(size IN LISTS SIZES)
  set(folder "${OUTPUT}/${size}x${size}/apps")
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} -o "${folder}/tarvin-updater.png" "${SVG}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "rsvg-convert could not render ${SVG} at ${size} pixels")
  endif()
endforeach()

set(text "// Made by make-icon-pngs.cmake from the updater's SVG.\n")
set(entries)
string(REPEAT "0x..," 16 sixteen_bytes) # a line of the arrays
foreach(size IN LISTS WINDOW_SIZES)
  if(NOT size IN_LIST SIZES)
    message(FATAL_ERROR "make-icon-pngs.cmake: ${size} is in WINDOW_SIZES, not in SIZES")
  endif()
  file(READ "${OUTPUT}/${size}x${size}/apps/tarvin-updater.png" bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n" bytes "${bytes}")
  string(APPEND text "const unsigned char icon_png_${size}[] = {\n${bytes}};\n")
  list(APPEND entries "{icon_png_${size}, sizeof icon_png_${size}}")
endforeach()
list(JOIN entries ",\n" entries)
string(APPEND text "const IconPng icon_pngs[] = {\n${entries}};\n")
# Unchanged text leaves the file, and what compiles it, alone.
file(CONFIGURE OUTPUT "${EMBED}" CONTENT "${text}" @ONLY)
