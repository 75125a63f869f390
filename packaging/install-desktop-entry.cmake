# Run by `cmake --install`: writes the menu entry with the paths the files are installed
# at, so the entry works from wherever the installed folder lives.
set(TARVIN_BIN_DIR "${CMAKE_INSTALL_PREFIX}/bin")
set(TARVIN_ICON "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/scalable/apps/tarvin-updater.svg")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/tarvin-updater.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/tarvin-updater.desktop.in" "${entry}" @ONLY)
