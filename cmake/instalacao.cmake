# What `cmake --install` (and so the Debian package) puts where: the three programs, the Swagger
# UI files the service finds under share/tarvex, Ordivo's desktop entry and icon, the man pages.
include(GNUInstallDirs)

install(TARGETS ServiceTarvex SimuladorBalanca RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET Ordivo)
  install(TARGETS Ordivo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES configtool/ordivo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES configtool/ordivo.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES docs/man/Ordivo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(DIRECTORY ${TARVEX_BIN_DIR}/swagger-ui/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvex/swagger-ui)
install(FILES docs/man/ServiceTarvex.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES docs/man/SimuladorBalanca.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
