# The Windows installer (NSIS) and a zip of the same folder: bin\ holds the updater and
# tarvin-send, Firmware\ beside it is where the updater looks for the vendor's Tarvin.hex.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME tarvin-updater)
set(CPACK_PACKAGE_VENDOR "Orvane Instruments")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sends a new firmware image to a Tarvin synthesizer over MIDI")
set(CPACK_PACKAGE_VERSION "${TARVIN_VERSION_TEXT}")
set(CPACK_PACKAGE_FILE_NAME "tarvin-updater-${TARVIN_VERSION_FILE}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tarvin Firmware Updater")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Tarvin Firmware Updater")
# The Start menu entry.
set(CPACK_PACKAGE_EXECUTABLES tarvin-updater "Tarvin Firmware Updater")
set(CPACK_STRIP_FILES ON)

# The licence, shown by the installer's licence page and installed beside bin\ with the
# notices of the libraries compiled in; with Windows' line ends, for Notepad and NSIS.
foreach(source_name "LICENSE;LICENSE.txt" "packaging/third-party-notices.txt;THIRD-PARTY-NOTICES.txt")
  list(GET source_name 0 source)
  list(GET source_name 1 name)
  file(READ "${PROJECT_SOURCE_DIR}/${source}" text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${PROJECT_BINARY_DIR}/windows/${name}" "${text}")
  install(FILES "${PROJECT_BINARY_DIR}/windows/${name}" DESTINATION .)
endforeach()
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_BINARY_DIR}/windows/LICENSE.txt")

set(CPACK_NSIS_PACKAGE_NAME "Tarvin Firmware Updater")
set(CPACK_NSIS_DISPLAY_NAME "Tarvin Firmware Updater")
# A 64-bit program: the 64-bit installer, into the 64-bit Program Files.
set(CPACK_NSIS_DEFINES "Unicode true\nTarget amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON "${CMAKE_CURRENT_LIST_DIR}/tarvin-updater.ico")
set(CPACK_NSIS_MUI_UNIICON "${CMAKE_CURRENT_LIST_DIR}/tarvin-updater.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\tarvin-updater.exe")
set(CPACK_NSIS_MUI_FINISHPAGE_RUN tarvin-updater.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# .hex files offer the updater under "Open with", without taking the type from another
# program: a ProgID of ours listed among the type's, and the program's own entry. CPack
# reads these texts once more as CMake: each backslash the script needs is written four times.
set(tarvin_progid "TarvinUpdater.hex")
set(tarvin_open "'\"$INSTDIR\\\\bin\\\\tarvin-updater.exe\" \"%1\"'")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  WriteRegStr SHCTX 'Software\\\\Classes\\\\${tarvin_progid}' '' 'Intel HEX firmware image'
  WriteRegStr SHCTX 'Software\\\\Classes\\\\${tarvin_progid}\\\\DefaultIcon' '' '$INSTDIR\\\\bin\\\\tarvin-updater.exe,0'
  WriteRegStr SHCTX 'Software\\\\Classes\\\\${tarvin_progid}\\\\shell\\\\open\\\\command' '' ${tarvin_open}
  WriteRegStr SHCTX 'Software\\\\Classes\\\\.hex\\\\OpenWithProgids' '${tarvin_progid}' ''
  WriteRegStr SHCTX 'Software\\\\Classes\\\\Applications\\\\tarvin-updater.exe' 'FriendlyAppName' 'Tarvin Firmware Updater'
  WriteRegStr SHCTX 'Software\\\\Classes\\\\Applications\\\\tarvin-updater.exe\\\\SupportedTypes' '.hex' ''
  WriteRegStr SHCTX 'Software\\\\Classes\\\\Applications\\\\tarvin-updater.exe\\\\shell\\\\open\\\\command' '' ${tarvin_open}
")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  DeleteRegValue SHCTX 'Software\\\\Classes\\\\.hex\\\\OpenWithProgids' '${tarvin_progid}'
  DeleteRegKey /ifempty SHCTX 'Software\\\\Classes\\\\.hex\\\\OpenWithProgids'
  DeleteRegKey /ifempty SHCTX 'Software\\\\Classes\\\\.hex'
  DeleteRegKey SHCTX 'Software\\\\Classes\\\\${tarvin_progid}'
  DeleteRegKey SHCTX 'Software\\\\Classes\\\\Applications\\\\tarvin-updater.exe'
")
include(CPack)
