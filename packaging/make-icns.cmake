# Makes the macOS application icon from the SVG: rendered by rsvg-convert at the sizes an
# icon holds, then packed by macOS's own iconutil, or by png2icns (icnsutils) where there
# is no iconutil, so that the step runs on Linux too.
#   cmake -DSVG=icon.svg -DOUTPUT=icon.icns -DWORK=scratch-folder -P make-icns.cmake
foreach(variable SVG OUTPUT WORK)
  if(NOT ${variable})
    message(FATAL_ERROR "make-icns.cmake needs -D${variable}=...")
  endif()
endforeach()
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICONUTIL iconutil)
find_program(PNG2ICNS png2icns)
if(NOT ICONUTIL AND NOT PNG2ICNS)
  message(FATAL_ERROR "make-icns.cmake needs iconutil (macOS) or png2icns (icnsutils)")
endif()

set(iconset "${WORK}/tarvin-updater.iconset")
file(REMOVE_RECURSE "${iconset}")
file(MAKE_DIRECTORY "${iconset}")
# iconutil's names: icon_NxN.png and its double, icon_NxN@2x.png.
set(pngs)
foreach(size 16 32 128 256 512)
  math(EXPR double "${size} * 2")
  foreach(pixels_name "${size};icon_${size}x${size}.png" "${double};icon_${size}x${size}@2x.png")
    list(GET pixels_name 0 pixels)
    list(GET pixels_name 1 name)
    execute_process(COMMAND "${RSVG_CONVERT}" -w ${pixels} -h ${pixels} -o "${iconset}/${name}" "${SVG}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "rsvg-convert could not render ${SVG} at ${pixels} pixels")
    endif()
  endforeach()
  list(APPEND pngs "${iconset}/icon_${size}x${size}.png")
endforeach()

if(ICONUTIL)
  execute_process(COMMAND "${ICONUTIL}" -c icns -o "${OUTPUT}" "${iconset}" RESULT_VARIABLE failed)
else()
  execute_process(COMMAND "${PNG2ICNS}" "${OUTPUT}" ${pngs} RESULT_VARIABLE failed OUTPUT_QUIET)
endif()
if(failed OR NOT EXISTS "${OUTPUT}")
  message(FATAL_ERROR "could not pack ${iconset} into ${OUTPUT}")
endif()
