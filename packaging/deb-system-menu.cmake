# Run by CPack before it builds the Debian package: the installed folder lives in /opt,
# which desktops do not search, so the package also puts the menu entry and the icon
# where they look.
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(folder "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(COPY "${folder}/share/applications/tarvin-updater.desktop" DESTINATION "${root}/usr/share/applications")
file(COPY "${folder}/share/icons/hicolor/scalable/apps/tarvin-updater.svg"
     DESTINATION "${root}/usr/share/icons/hicolor/scalable/apps")
# The file type of .hex files; the system's shared-mime-info trigger takes it in.
file(COPY "${folder}/share/mime/packages/tarvin-updater.xml" DESTINATION "${root}/usr/share/mime/packages")
# The command line where a terminal finds it, and its manual page where man looks.
file(MAKE_DIRECTORY "${root}/usr/bin")
file(CREATE_LINK "${CPACK_PACKAGING_INSTALL_PREFIX}/bin/tarvin-send" "${root}/usr/bin/tarvin-send" SYMBOLIC)
file(COPY "${folder}/share/man/man1/tarvin-send.1" DESTINATION "${root}/usr/share/man/man1")
