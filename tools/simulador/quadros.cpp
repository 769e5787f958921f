#include "tools/simulador/quadros.h"

#include <algorithm>

namespace tarvex::simulacao {
namespace {

std::vector<PerfilSimulado>& Perfis() {
  static std::vector<PerfilSimulado> perfis;
  return perfis;
}

}  // namespace

InscricaoDePerfil::InscricaoDePerfil(const PerfilSimulado& perfil) {
  auto& perfis = Perfis();
  auto depois = std::find_if(perfis.begin(), perfis.end(),
                             [&](const PerfilSimulado& p) { return p.modelo > perfil.modelo; });
  perfis.insert(depois, perfil);
}

std::string_view PerfilSimulado::Requisicao() const {
  return RegistroDoModelo(modelo).leitura.pedido;
}

bool PerfilSimulado::EmLinhas() const {
  return RegistroDoModelo(modelo).leitura.forma == FormaLeitura::EmLinhas;
}

double LeituraEsperada(SituacaoBalanca situacao, double peso) {
  switch (situacao) {
    case SituacaoBalanca::Instavel:
      return kPesoInstavel;
    case SituacaoBalanca::Negativo:
      return kPesoNegativo;
    case SituacaoBalanca::Sobrecarga:
      return kSobrecarga;
    case SituacaoBalanca::Estavel:
      break;
  }
  return peso;
}

std::span<const PerfilSimulado> PerfisSimulados() {
  return Perfis();
}

const PerfilSimulado* PerfilSimuladoDe(TTvxBALModelo modelo) {
  for (const auto& perfil : Perfis())
    if (perfil.modelo == modelo) return &perfil;
  return nullptr;
}

const VarianteQuadro* VarianteDe(const PerfilSimulado& perfil, std::string_view nome) {
  for (const auto& variante : perfil.variantes)
    if (variante.nome == nome) return &variante;
  return nullptr;
}

std::string QuadroLixo() {
  return "#@!?*&%$#@!?\r\n";
}

std::vector<std::string> LinhasDoQuadro(const std::string& quadro) {
  std::vector<std::string> linhas;
  std::string linha;
  for (char c : quadro) {
    if (c != '\r' && c != '\n') {
      linha += c;
    } else if (!linha.empty()) {
      linhas.push_back(linha);
      linha.clear();
    }
  }
  if (!linha.empty()) linhas.push_back(linha);
  return linhas;
}

}  // namespace tarvex::simulacao
