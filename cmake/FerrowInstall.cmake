# Installation as a desktop program:
#   bin/ferrow, bin/ferrow-update          the program and its update checker
#   share/ferrow/help/                     the manual and the quick-start page
#   share/applications/ferrow.desktop      the menu entry, opening Ferrow's documents
#   share/mime/packages/ferrow.xml         the saved-result and criteria-set types
#   share/icons/hicolor/<size>/apps/       the icon, as PNGs and as SVG
# After installing into a real prefix (no DESTDIR), the prefix's MIME and
# desktop databases are refreshed when the tools are present, so a file
# manager opens a saved result in Ferrow at once. Packagers turn this off with
# -DFERROW_REFRESH_DESKTOP_DATABASES=OFF and leave it to their triggers.
include(GNUInstallDirs)
option(FERROW_REFRESH_DESKTOP_DATABASES "Refresh the prefix's MIME and desktop databases on install" ON)

set(_desktop ${CMAKE_SOURCE_DIR}/resources/desktop)
install(TARGETS ferrow ferrow-update RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/app/help DESTINATION ${CMAKE_INSTALL_DATADIR}/ferrow)
install(FILES ${_desktop}/ferrow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_desktop}/ferrow.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${_desktop}/icons/ferrow-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ferrow.png)
endforeach()
install(FILES ${_desktop}/icons/ferrow.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

if(FERROW_REFRESH_DESKTOP_DATABASES)
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      set(_share \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
      find_program(_umd update-mime-database)
      find_program(_udd update-desktop-database)
      find_program(_gic gtk-update-icon-cache)
      if(_umd)
        execute_process(COMMAND \${_umd} \"\${_share}/mime\")
      endif()
      if(_udd)
        execute_process(COMMAND \${_udd} \"\${_share}/applications\")
      endif()
      if(_gic AND EXISTS \"\${_share}/icons/hicolor/index.theme\")
        execute_process(COMMAND \${_gic} -q -t \"\${_share}/icons/hicolor\")
      endif()
    endif()")
endif()
