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
set(CPACK_STRIP_FILES ON)

# Authenticode: the programs, once installed and stripped, are signed here; the installer
# and its uninstaller by makensis (NSIS.template.in). sign.sh reads the certificate from
# the environment when it runs and does nothing without one.
set(CPACK_TARVIN_SIGN_COMMAND "${CMAKE_CURRENT_LIST_DIR}/sign.sh")
install(CODE "
  file(GLOB programs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program_dir}/*.exe\")
  if(programs)
    execute_process(COMMAND \"${CPACK_TARVIN_SIGN_COMMAND}\" \${programs} RESULT_VARIABLE signed)
    if(NOT signed EQUAL 0)
      message(FATAL_ERROR \"Signing \${programs} failed\")
    endif()
  endif()")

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

# The installer's script is ours (NSIS.template.in, beside this file): one for a single user or
# for all, with a PATH option and one Start menu shortcut, which CPack's own does not offer.
set(CPACK_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}")
set(CPACK_NSIS_PACKAGE_NAME "Tarvin Firmware Updater")
set(CPACK_NSIS_DISPLAY_NAME "Tarvin Firmware Updater")
set(CPACK_NSIS_URL_INFO_ABOUT "${TARVIN_HOMEPAGE}")
set(CPACK_NSIS_MUI_ICON "${CMAKE_CURRENT_LIST_DIR}/tarvin-updater.ico")
set(CPACK_NSIS_MUI_UNIICON "${CMAKE_CURRENT_LIST_DIR}/tarvin-updater.ico")
set(CPACK_TARVIN_VERSION_NUMBERS "${TARVIN_VERSION_NUMBERS}")
set(CPACK_TARVIN_COPYRIGHT "${TARVIN_COPYRIGHT}")
# The installer speaks the program's languages: NSIS's pages in its own translations, our
# texts from the catalogues, made into language strings when the build runs.
set(CPACK_TARVIN_INSTALLER_TEXTS "${PROJECT_BINARY_DIR}/windows/installer-texts.nsh")
set(installer_catalogues)
foreach(language IN LISTS TARVIN_LANGUAGES)
  list(APPEND installer_catalogues ${PROJECT_SOURCE_DIR}/po/${language}.po)
endforeach()
add_custom_command(OUTPUT ${CPACK_TARVIN_INSTALLER_TEXTS}
  COMMAND ${CMAKE_COMMAND} -DTEXTS=${CMAKE_CURRENT_LIST_DIR}/installer_texts.def -DPO_DIR=${PROJECT_SOURCE_DIR}/po
          -DOUTPUT=${CPACK_TARVIN_INSTALLER_TEXTS} -P ${CMAKE_CURRENT_LIST_DIR}/installer_texts.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/installer_texts.def ${CMAKE_CURRENT_LIST_DIR}/installer_texts.cmake
          ${PROJECT_SOURCE_DIR}/po/LINGUAS ${installer_catalogues}
  COMMENT "Making the installer's language strings")
add_custom_target(installer_texts ALL DEPENDS ${CPACK_TARVIN_INSTALLER_TEXTS})
# .hex files offer the updater under "Open with" through this ProgID.
set(CPACK_TARVIN_PROGID "TarvinUpdater.hex")
include(CPack)
