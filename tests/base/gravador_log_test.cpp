#include "base/gravador_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/comum/apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

TEST(GravadorDeLog, AnexaEmOrdemPorArquivoESobreviveAoArquivoApagado) {
  teste::PastaTemporaria pasta;
  const auto a = pasta / "a.log", b = pasta / "b.log";
  teste::GravarArquivo(a, "antes\r\n");
  GravadorDeLog gravador;
  for (int i = 0; i < 1000; ++i)
    gravador.Anexar((i % 3 ? a : b).string(), std::to_string(i) + "\r\n");
  gravador.Descarregar();

  std::string esperadoA = "antes\r\n", esperadoB;
  for (int i = 0; i < 1000; ++i) (i % 3 ? esperadoA : esperadoB) += std::to_string(i) + "\r\n";
  EXPECT_EQ(teste::LerArquivo(a), esperadoA);
  EXPECT_EQ(teste::LerArquivo(b), esperadoB);

  // The day's file removed by the cleaner, or a folder that cannot take it: the next text makes
  // a new file, and one that cannot be written holds nothing else up.
  std::filesystem::remove(a);
  gravador.Anexar((pasta / "nao-existe" / "c.log").string(), "perdido\r\n");
  gravador.Anexar(a.string(), "depois\r\n");
  gravador.Descarregar();
  EXPECT_EQ(teste::LerArquivo(a), "depois\r\n");
}

TEST(GravadorDeLog, QuemAnexaNaoEsperaPeloArquivoEOFimGravaOQueFicou) {
  teste::PastaTemporaria pasta;
  teste::ArquivoParado parado(pasta / "parado.log");
  std::string lido;
  {
    GravadorDeLog gravador;
    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) gravador.Anexar(parado.Caminho().string(), "linha\n");
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 1s);
    lido = parado.Ler();
    gravador.Anexar(parado.Caminho().string(), "ultima\n");
  }
  lido += parado.Ler(100ms);
  std::string esperado;
  for (int i = 0; i < 100; ++i) esperado += "linha\n";
  EXPECT_EQ(lido, esperado + "ultima\n");
}

// With the file stuck, texts past the queue's limit are left out, and the file is told how many:
// every text is either written or counted.
TEST(GravadorDeLog, FilaCheiaDeixaDeForaEContaOQueDeixou) {
  teste::PastaTemporaria pasta;
  teste::ArquivoParado parado(pasta / "parado.log");
  GravadorDeLog gravador;
  // The first text takes the writer into the file, where it stays; the rest wait in the queue.
  gravador.Anexar(parado.Caminho().string(), "x\n");
  std::this_thread::sleep_for(300ms);
  const std::size_t total = 1 + GravadorDeLog::kMaximoNaFila + 500;
  for (std::size_t i = 1; i < total; ++i) gravador.Anexar(parado.Caminho().string(), "x\n");
  std::string lido = parado.Ler();
  gravador.Anexar(parado.Caminho().string(), "fim\n");
  lido += parado.Ler(200ms);

  const auto nota = lido.find("-- ");
  ASSERT_NE(nota, std::string::npos) << lido.size();
  const std::size_t deixados = std::stoul(lido.substr(nota + 3));
  EXPECT_GE(deixados, 500u);
  EXPECT_LE(deixados, 501u);
  EXPECT_NE(lido.find(" linhas de log deixadas de fora: o disco não as recebeu\r\nfim\n", nota),
            std::string::npos);
  std::string escritos;
  for (std::size_t i = 0; i < total - deixados; ++i) escritos += "x\n";
  EXPECT_TRUE(lido.compare(0, nota, escritos) == 0) << nota << " bytes antes da nota";
}

}  // namespace
}  // namespace tarvex
