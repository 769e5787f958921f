#pragma once

#include <string>
#include <vector>

#include "service/nucleo/tipos_documentados.h"

namespace tarvex {

// The Swagger 2.0 document of the routes, in their order, each under its own full path.
std::string GerarDocumentoSwagger(const InformacaoApi& informacao,
                                  const std::vector<RotaDocumentada>& rotas);

// The viewer page. Every script, style and icon it loads comes from `pastaRecursos` on the same
// server, and the document from `caminhoDocumento`, so it works with no internet.
std::string PaginaSwaggerUi(const std::string& pastaRecursos, const std::string& caminhoDocumento);

}  // namespace tarvex
