/*
 * Tests the API's access control: reading a bearer token from the Authorization header, comparing
 * tokens exactly, deciding which paths skip the check, and ControleAcesso::Avaliar. Avaliar
 * returns nothing when a request passes and a refusal (status, content type, body, headers) when
 * it does not. The fixture points the shared test context at a temporary folder and switches
 * logging on, so each test can read back what Avaliar logged. Every time is passed as an offset
 * from t0, so the lockout windows run on a clock the test controls instead of the wall clock.
 */
#include "service/http/acesso_api.h"

#include <gtest/gtest.h>

#include "service/aplicacao/inicializar.h"
#include "service/nucleo/config.h"
#include "service/nucleo/logger.h"
#include "tests/comum/apoio.h"
#include "tests/service/contexto_teste.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Relogio = ControleAcesso::Relogio;
using Cabecalho = std::pair<std::string, std::string>;

// The scheme matches in any case, and runs of spaces or a tab after it are skipped, as is trailing
// space ("BEARER  abc " gives "abc"). No separator, an empty token, another scheme, no scheme, or
// a token with an inner space all give no token.
TEST(TokenDaApi, CabecalhoBearer) {
  struct Caso {
    const char* valor;
    std::optional<std::string_view> token;
  };
  const Caso casos[] = {
      {"Bearer abc", "abc"},        {"bearer abc", "abc"},        {"BEARER  abc ", "abc"},
      {"Bearer\tabc", "abc"},       {"Bearer", std::nullopt},     {"Bearer ", std::nullopt},
      {"Bearerabc", std::nullopt},  {"Basic YWJj", std::nullopt}, {"abc", std::nullopt},
      {"Bearer a b", std::nullopt}, {"", std::nullopt},
  };
  for (const Caso& caso : casos) EXPECT_EQ(TokenDoCabecalho(caso.valor), caso.token) << caso.valor;
}

// A difference of length, case or a single character fails, and so does a token that repeats the
// secret. Two empty strings are also unequal, so an empty guess can never match.
TEST(TokenDaApi, ComparacaoExata) {
  EXPECT_TRUE(TokensIguais("s3gr3d0", "s3gr3d0"));
  for (const char* outro : {"", "s3gr3d", "s3gr3d00", "S3gr3d0", "s3gr3d0s3gr3d0", "x3gr3d0"})
    EXPECT_FALSE(TokensIguais(outro, "s3gr3d0")) << outro;
  EXPECT_FALSE(TokensIguais("", "")) << "an empty token opens nothing";
}

// Only paths below /swagger/doc/ are free; "/swagger" and "/swagger/doc" themselves still need the
// token.
TEST(TokenDaApi, SoADocumentacaoELivre) {
  for (const char* livre :
       {"/swagger/doc/html", "/swagger/doc/json", "/swagger/doc/swagger-ui.css"})
    EXPECT_TRUE(CaminhoLivre(livre)) << livre;
  for (const char* fechado : {"/test", "/paramupdate", "/api/v1/peso", "/swagger", "/swagger/doc"})
    EXPECT_FALSE(CaminhoLivre(fechado)) << fechado;
}

class ControleDeAcesso : public ::testing::Test {
 protected:
  // The folder is set before DefinirCaminhos and logging is turned on before CriarLogger, so the
  // logger is created with this test's folder and with logging enabled.
  void SetUp() override {
    teste::ContextoDoTeste().DirConfigurado = pasta.Caminho().string();
    DefinirCaminhos(teste::ContextoDoTeste());
    teste::ContextoDoTeste().ConfigService.Alterar([](TConfigService& c) { c.AtivarLog = true; });
    CriarLogger(teste::ContextoDoTeste());
  }
  // The logger is taken out of the shared context, so the next test builds its own in its own
  // folder.
  void TearDown() override { teste::ContextoDoTeste().LogServico.Retirar(); }

  // Flushes first so lines still buffered reach the day's file; returns an empty string when no
  // logger exists.
  std::string Log() const {
    auto logger = teste::ContextoDoTeste().LogServico.Obter();
    if (!logger) return {};
    logger->Descarregar();
    return teste::LerArquivo(logger->ArquivoDoDia());
  }

  teste::PastaTemporaria pasta;
  // Token "s3gr3d0" with default options; the shared context gives it the fixture's logger.
  ControleAcesso controle{"s3gr3d0", {}, &teste::ContextoDoTeste()};
  const Relogio::time_point t0 = Relogio::now();
};

// An empty configured token turns the check off: a request passes with no header and with any
// header.
TEST_F(ControleDeAcesso, SemTokenConfiguradoTudoPassa) {
  ControleAcesso aberto("", {}, &teste::ContextoDoTeste());
  EXPECT_FALSE(aberto.Avaliar("10.0.0.9", "GET /api/v1/peso", std::nullopt));
  EXPECT_FALSE(aberto.Avaliar("10.0.0.9", "GET /api/v1/peso", "Bearer qualquer"));
}

// A missing header, a non-Bearer scheme and a wrong token all get the same 401 with
// "WWW-Authenticate: Bearer". The log tells "sem token" from "token inválido" but contains neither
// the guess nor the real token.
TEST_F(ControleDeAcesso, AusenteMalformadoOuErradoDa401EOTokenCertoPassa) {
  for (std::optional<std::string_view> autorizacao :
       {std::optional<std::string_view>(), std::optional<std::string_view>("Basic eDp5"),
        std::optional<std::string_view>("Bearer errado")}) {
    auto recusa = controle.Avaliar("10.0.0.9", "GET /api/v1/peso", autorizacao, t0);
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->Status, 401);
    EXPECT_EQ(recusa->TipoConteudo, "application/json");
    EXPECT_EQ(recusa->Corpo, R"({"erro":"Token de acesso ausente ou inv\u00E1lido."})");
    ASSERT_EQ(recusa->Cabecalhos.size(), 1u);
    EXPECT_EQ(recusa->Cabecalhos[0], (Cabecalho{"WWW-Authenticate", "Bearer"}));
  }
  EXPECT_FALSE(controle.Avaliar("10.0.0.9", "GET /api/v1/peso", "Bearer s3gr3d0", t0));
  const std::string log = Log();
  EXPECT_NE(log.find("API: acesso recusado a 10.0.0.9 (GET /api/v1/peso): sem token."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("10.0.0.9 (GET /api/v1/peso): token inválido."), std::string::npos);
  EXPECT_EQ(log.find("errado"), std::string::npos) << "a guess is never logged";
  EXPECT_EQ(log.find("s3gr3d0"), std::string::npos);
}

// Five misses at t0 to t0+4s trip the block, and at 4.5s even the right token gets 429 with
// Retry-After 60. At t0+34s the header says 30, so the block ends near t0+64s, which is the fifth
// miss plus 60s. At t0+65s the token passes again.
TEST_F(ControleDeAcesso, CincoErrosEmUmMinutoBloqueiamOEnderecoPorUmMinuto) {
  for (int i = 0; i < 5; ++i) {
    auto recusa =
        controle.Avaliar("10.0.0.9", "GET /test", "Bearer chute" + std::to_string(i), t0 + i * 1s);
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->Status, 401) << i;
  }
  // Blocked: even the right token is refused, so guessing during the block tells nothing.
  auto bloqueio = controle.Avaliar("10.0.0.9", "GET /test", "Bearer s3gr3d0", t0 + 4500ms);
  ASSERT_TRUE(bloqueio);
  EXPECT_EQ(bloqueio->Status, 429);
  EXPECT_EQ(bloqueio->Cabecalhos.at(0), (Cabecalho{"Retry-After", "60"}));
  bloqueio = controle.Avaliar("10.0.0.9", "GET /test", "Bearer s3gr3d0", t0 + 34s);
  ASSERT_TRUE(bloqueio);
  EXPECT_EQ(bloqueio->Cabecalhos.at(0).second, "30");
  // Another address is not held back by it.
  EXPECT_FALSE(controle.Avaliar("10.0.0.10", "GET /test", "Bearer s3gr3d0", t0 + 5s));
  // Once the minute has passed, the right token passes again.
  EXPECT_FALSE(controle.Avaliar("10.0.0.9", "GET /test", "Bearer s3gr3d0", t0 + 65s));
  const std::string log = Log();
  EXPECT_NE(log.find("token inválido. Endereço bloqueado por 60 s após 5 tentativas em 60 s."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("API: acesso recusado a 10.0.0.9 (GET /test): endereço bloqueado"),
            std::string::npos);
}

// At 16s apart, a 60s window holds at most four misses (0, 16, 32, 48; the next is at 64), so ten
// misses never block. In the second loop all misses share one instant, and a right token after
// every fourth miss (i = 3 and 7) keeps the address below five.
TEST_F(ControleDeAcesso, ErrosEspacadosOuIntercaladosComOTokenCertoNaoBloqueiam) {
  for (int i = 0; i < 10; ++i) {
    auto recusa = controle.Avaliar("10.0.0.9", "GET /test", "Bearer chute", t0 + i * 16s);
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->Status, 401) << "four errors at most within any 60 s: " << i;
  }
  ControleAcesso outro("s3gr3d0", {}, &teste::ContextoDoTeste());
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(outro.Avaliar("10.0.0.9", "GET /test", "Bearer chute", t0)->Status, 401);
    if (i % 4 == 3) {
      EXPECT_FALSE(outro.Avaliar("10.0.0.9", "GET /test", "Bearer s3gr3d0", t0));
    }
  }
}

// Five misses block the address. The 1001 blocked refusals that follow (1000 at 1ms steps, then
// one at 1.5s) produce only two "blocked" lines. The last line reports the 999 refusals in
// between, so repeated refusals are counted instead of logged one by one.
TEST_F(ControleDeAcesso, UmBloqueadoInsistenteNaoEncheOLog) {
  for (int i = 0; i < 5; ++i) controle.Avaliar("10.0.0.9", "GET /test", std::nullopt, t0);
  for (int i = 0; i < 1000; ++i) {
    auto recusa = controle.Avaliar("10.0.0.9", "GET /test", std::nullopt, t0 + i * 1ms);
    ASSERT_EQ(recusa->Status, 429);
  }
  controle.Avaliar("10.0.0.9", "GET /test", std::nullopt, t0 + 1500ms);
  const auto linhas = teste::Linhas(Log());
  std::size_t bloqueadas = 0;
  for (const auto& linha : linhas)
    if (linha.find("endereço bloqueado por tentativas") != std::string::npos) ++bloqueadas;
  EXPECT_EQ(bloqueadas, 2u);
  EXPECT_NE(linhas.back().find("Outras 999 recusas desde a linha anterior."), std::string::npos)
      << linhas.back();
}

// CR and LF in the request line are each logged as "?", so the forged timestamp stays inside the
// same log line.
TEST_F(ControleDeAcesso, CaminhoComQuebraDeLinhaNaoAbreLinhaNoLog) {
  controle.Avaliar("10.0.0.9", "GET /x\r\n01-01-26 00:00:00 - forjada", std::nullopt, t0);
  const std::string log = Log();
  EXPECT_NE(log.find("(GET /x??01-01-26 00:00:00 - forjada): sem token."), std::string::npos)
      << log;
}

TEST_F(ControleDeAcesso, MuitosEnderecosNaoFazemATabelaCrescerSemFim) {
  ControleAcesso pequeno("s3gr3d0", {.enderecos = 8}, &teste::ContextoDoTeste());
  for (int i = 0; i < 5; ++i) pequeno.Avaliar("10.0.0.1", "GET /test", std::nullopt, t0);
  for (int i = 0; i < 100; ++i)
    pequeno.Avaliar("10.1.0." + std::to_string(i), "GET /test", std::nullopt, t0 + 1s);
  EXPECT_EQ(pequeno.Avaliar("10.0.0.1", "GET /test", "Bearer s3gr3d0", t0 + 2s)->Status, 429)
      << "a blocked address is not the one forgotten";
}

}  // namespace
}  // namespace tarvex
