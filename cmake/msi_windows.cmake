# The Windows installer: wixl builds msi/tarvex.wxs into SAIDA with the product version VERSAO,
# packing the files of PASTA (the programs, swagger-ui, LEIA-ME.txt and config.ini.exemplo, as the
# zip holds them). `make windows` runs it with the project's version; the installer's tests run it
# with others, to pack the same programs as a newer or an older release.
# cmake -DPASTA=... -DVERSAO=x.y.z[.w] -DSAIDA=....msi -P msi_windows.cmake
foreach(variavel PASTA VERSAO SAIDA)
  if(NOT DEFINED ${variavel})
    message(FATAL_ERROR "msi_windows.cmake: -D${variavel}=... is required")
  endif()
endforeach()
find_program(WIXL wixl)
if(NOT WIXL)
  message(FATAL_ERROR "wixl not found: run scripts/setup.sh (packages msitools and wixl)")
endif()
# The source names each file by its place in PASTA, where wixl runs.
execute_process(
  COMMAND ${WIXL} --arch x64 --define Versao=${VERSAO} --output ${SAIDA}
          ${CMAKE_CURRENT_LIST_DIR}/../msi/tarvex.wxs
  WORKING_DIRECTORY ${PASTA}
  RESULT_VARIABLE resultado
  OUTPUT_VARIABLE saida
  ERROR_VARIABLE saida)
if(NOT resultado EQUAL 0 OR NOT EXISTS ${SAIDA})
  message(FATAL_ERROR "wixl failed (${resultado}):\n${saida}")
endif()
