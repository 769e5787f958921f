/*
 * Keeps the list of simulated profiles, which the frame files fill during static initialization
 * through InscricaoDePerfil objects, and keeps that list sorted by model for the lookups by model
 * and by variant name. It also holds the tare set with "tara KG", which every frame builder that
 * shows a tare reads. From that tare it builds the Toledo continuous frame, and it splits a frame
 * into the lines a line-reading driver sees.
 */
#include "tools/simulador/quadros.h"

#include <algorithm>
#include <cmath>

#include "tools/simulador/campos.h"

namespace tarvex::simulacao {
namespace {

// A function-local static is built on first use, so the vector exists before the InscricaoDePerfil
// objects of other files insert into it, whatever order those files are initialized in.
std::vector<PerfilSimulado>& Perfis() {
  static std::vector<PerfilSimulado> perfis;
  return perfis;
}

}  // namespace

InscricaoDePerfil::InscricaoDePerfil(const PerfilSimulado& perfil) {
  auto& perfis = Perfis();
  // Inserting before the first larger model keeps the list sorted whatever order the files
  // register in. A second profile for the same model lands after the first, and PerfilSimuladoDe
  // returns only the first.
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

namespace {
double taraSimulada = 0;
}

double TaraSimulada() {
  return taraSimulada;
}

void DefinirTaraSimulada(double tara) {
  taraSimulada = tara;
}

// With casas 2, status A gets point code 4 (two decimals) and 12.5 kg becomes 1250, sent as
// 001250. The net bit is set whenever the tare held is above zero.
std::string QuadroContinuoSimulado(SituacaoBalanca situacao, double peso, int casas) {
  char b = kContinuoKg;
  if (situacao == SituacaoBalanca::Instavel) b |= kContinuoMovimento;
  if (situacao == SituacaoBalanca::Negativo) b |= kContinuoNegativo;
  if (situacao == SituacaoBalanca::Sobrecarga) b |= kContinuoForaDaFaixa;
  if (taraSimulada > 0) b |= kContinuoNet;
  const double divisor = std::pow(10.0, casas);
  return QuadroContinuoToledo(StatusAContinuo(2 + casas), StatusBContinuo(b),
                              Inteiro(peso, divisor, 6), Inteiro(taraSimulada, divisor, 6));
}

std::vector<CasoDeQuadro> Juntar(std::span<const CasoDeQuadro> proprios,
                                 std::vector<CasoDeQuadro> mais) {
  std::vector<CasoDeQuadro> tabela(proprios.begin(), proprios.end());
  for (auto& caso : mais) tabela.push_back(std::move(caso));
  return tabela;
}

std::string QuadroLixo() {
  return "#@!?*&%$#@!?\r\n";
}

// Each CR or LF ends a line and empty lines are dropped, so A, CR, LF, B gives the lines A and B.
// A CRLF counts as one break, and an empty frame gives no lines.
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
