# Fails when a file includes one from a folder above its own. The folders, lowest first, are
# base, scale and the service's rooms (SALAS, in the order service/CMakeLists.txt gives them);
# the programs beside the service (tools, configtool) use base and scale only.
# Run as: cmake -DFONTE=<tree> -DSALAS="nucleo;balanca;..." -P camadas.cmake
set(ordem base scale)
foreach(sala ${SALAS})
  list(APPEND ordem service/${sala})
endforeach()

# The position of the folder a path lies in, or -1 for one outside the order.
function(posicao caminho saida)
  set(achada -1)
  set(indice 0)
  foreach(pasta ${ordem})
    if(caminho MATCHES "^${pasta}/")
      set(achada ${indice})
    endif()
    math(EXPR indice "${indice} + 1")
  endforeach()
  set(${saida} ${achada} PARENT_SCOPE)
endfunction()

list(FIND ordem scale limiteProgramas)
set(falhas "")
file(GLOB_RECURSE arquivos RELATIVE ${FONTE} ${FONTE}/base/* ${FONTE}/scale/* ${FONTE}/service/*
     ${FONTE}/tools/* ${FONTE}/configtool/*)
foreach(arquivo ${arquivos})
  if(NOT arquivo MATCHES "\\.(h|cpp|in)$")
    continue()
  endif()
  if(arquivo MATCHES "^(tools|configtool)/")
    set(propria ${limiteProgramas})
  else()
    posicao(${arquivo} propria)
  endif()
  file(STRINGS ${FONTE}/${arquivo} inclusoes REGEX "^#include \"")
  foreach(linha ${inclusoes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" incluido "${linha}")
    posicao(${incluido} dele)
    if(dele GREATER propria OR (dele EQUAL -1 AND incluido MATCHES "^service/"))
      string(APPEND falhas "  ${arquivo} inclui ${incluido}\n")
    endif()
  endforeach()
endforeach()

if(falhas)
  message(FATAL_ERROR "Inclusões que sobem de camada (ordem: ${ordem}):\n${falhas}")
endif()
message(STATUS "Nenhuma inclusão sobe de camada (${ordem})")
