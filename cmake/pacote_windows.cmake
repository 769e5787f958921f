# `make windows`: the service, the simulator, the Swagger UI files, a config.ini example and the
# LEIA-ME in one zip, build/windows/tarvex-windows-x64.zip.
set(TARVEX_ZIP ${CMAKE_BINARY_DIR}/tarvex-windows-x64.zip)
set(TARVEX_PASTA_ZIP ${CMAKE_BINARY_DIR}/tarvex)
set(TARVEX_PROGRAMAS_ZIP $<TARGET_FILE:ServiceTarvex> $<TARGET_FILE:SimuladorBalanca>)
add_custom_command(
  OUTPUT ${TARVEX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TARVEX_PASTA_ZIP} ${TARVEX_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TARVEX_PASTA_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy ${TARVEX_PROGRAMAS_ZIP} ${TARVEX_PASTA_ZIP}/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${TARVEX_BIN_DIR}/swagger-ui
          ${TARVEX_PASTA_ZIP}/swagger-ui
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/windows/config.ini.exemplo
          ${TARVEX_PASTA_ZIP}/config.ini.exemplo
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/windows/LEIA-ME.txt
          ${TARVEX_PASTA_ZIP}/LEIA-ME.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} -E tar cf ${TARVEX_ZIP}
          --format=zip tarvex
  DEPENDS ServiceTarvex SimuladorBalanca tarvex_swagger_ui ${PROJECT_SOURCE_DIR}/docs/windows/config.ini.exemplo
          ${PROJECT_SOURCE_DIR}/docs/windows/LEIA-ME.txt
  VERBATIM)
add_custom_target(tarvex_zip_windows ALL DEPENDS ${TARVEX_ZIP})

# The installer, build/windows/tarvex-VERSION-x64.msi, from the zip's files: the version is the
# one of the executable's version resource.
set(TARVEX_MSI ${CMAKE_BINARY_DIR}/tarvex-${PROJECT_VERSION}-x64.msi)
add_custom_command(
  OUTPUT ${TARVEX_MSI}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${TARVEX_MSI}
  COMMAND ${CMAKE_COMMAND} -DPASTA=${TARVEX_PASTA_ZIP} -DVERSAO=${PROJECT_VERSION}
          -DSAIDA=${TARVEX_MSI} -P ${PROJECT_SOURCE_DIR}/cmake/msi_windows.cmake
  DEPENDS ${TARVEX_ZIP} ${PROJECT_SOURCE_DIR}/msi/tarvex.wxs
          ${PROJECT_SOURCE_DIR}/cmake/msi_windows.cmake
  VERBATIM)
add_custom_target(tarvex_msi_windows ALL DEPENDS ${TARVEX_MSI})
