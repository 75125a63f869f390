# The macOS disk image (CPack DragNDrop): the application bundle, with its Firmware folder
# inside, to drag into Applications; tarvin-send in bin/; the licence and the notices of the
# libraries linked in statically.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/third-party-notices.txt DESTINATION . RENAME THIRD-PARTY-NOTICES.txt)

# Signed with the hardened runtime, once installed and stripped, when the environment names
# a Developer ID (sign.sh); the disk image itself is signed and notarized after CPack.
install(CODE "
  set(signables)
  foreach(name \"Tarvin Firmware Updater.app\" bin/tarvin-send bin/tarvin-instrument)
    if(EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${name}\")
      list(APPEND signables \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${name}\")
    endif()
  endforeach()
  execute_process(COMMAND \"${CMAKE_CURRENT_LIST_DIR}/sign.sh\" \${signables} RESULT_VARIABLE signed)
  if(NOT signed EQUAL 0)
    message(FATAL_ERROR \"Signing \${signables} failed\")
  endif()")

set(CPACK_GENERATOR DragNDrop)
set(CPACK_PACKAGE_NAME tarvin-updater)
set(CPACK_PACKAGE_VENDOR "Orvane Instruments")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sends a new firmware image to a Tarvin synthesizer over MIDI")
set(CPACK_PACKAGE_VERSION "${TARVIN_VERSION_TEXT}")
set(CPACK_PACKAGE_FILE_NAME "tarvin-updater-${TARVIN_VERSION_FILE}-macos")
set(CPACK_DMG_VOLUME_NAME "Tarvin Firmware Updater")
set(CPACK_STRIP_FILES ON)
include(CPack)
