// Who may call the API from a browser, and how many connections it keeps open at once.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <regex>
#include <string>
#include <vector>

#include "service/aplicacao/server_initializer.h"
#include "service/http/origens_cors.h"
#include "service/nucleo/logger.h"
#include "tests/comum/apoio.h"
#include "tests/service/contexto_teste.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// The CORS headers sent when no origin list is configured, in the order they appear on the wire;
// tests compare raw responses byte for byte.
const std::string kCorsAbertos =
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Credentials: true\r\n"
    "Access-Control-Allow-Headers: *\r\n"
    "Access-Control-Allow-Methods: *\r\n"
    "Access-Control-Expose-Headers: *\r\n";

std::string CorsDe(const std::string& origem) {
  return "Vary: Origin\r\n"
         "Access-Control-Allow-Origin: " +
         origem +
         "\r\n"
         "Access-Control-Allow-Credentials: true\r\n"
         "Access-Control-Allow-Headers: Authorization, Content-Type\r\n"
         "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n";
}

// A body a page of another origin sends without the browser asking first (a plain form) must
// not reach a route; a program sends no Origin, and the service's own pages are its origin.
TEST(CorpoDeOutraOrigem, RecusaOQueUmFormularioEnviaSemPerguntar) {
  // A null origem means the request has no Origin header. tipo is the Content-Type, and recusado
  // is the expected result of CorpoDeOutraOrigemSemPermissao.
  struct Caso {
    std::optional<std::string_view> origem;
    const char* host;
    bool tls;
    const char* tipo;
    bool recusado;
  };
  const Caso casos[] = {
      {std::nullopt, "127.0.0.1:50994", false, "application/x-www-form-urlencoded", false},
      {std::nullopt, "127.0.0.1:50994", false, "", false},
      {"http://mal.site", "127.0.0.1:50994", false, "text/plain", true},
      {"http://mal.site", "127.0.0.1:50994", false, "text/plain;charset=UTF-8", true},
      {"http://mal.site", "127.0.0.1:50994", false, "application/x-www-form-urlencoded", true},
      {"http://mal.site", "127.0.0.1:50994", false, "multipart/form-data; boundary=x", true},
      {"http://mal.site", "127.0.0.1:50994", false, "", true},
      {"http://mal.site", "127.0.0.1:50994", false, "application/jsonp", true},
      {"http://mal.site", "127.0.0.1:50994", false, "Application/JSON; charset=utf-8", false},
      {"null", "127.0.0.1:50994", false, "text/plain", true},
      {"", "127.0.0.1:50994", false, "text/plain", true},
      {"http://127.0.0.1:50994", "127.0.0.1:50994", false, "text/plain", false},
      {"HTTP://127.0.0.1:50994/", "127.0.0.1:50994", false, "text/plain", false},
      {"https://127.0.0.1:50994", "127.0.0.1:50994", true, "text/plain", false},
      {"http://127.0.0.1:50994", "127.0.0.1:50994", true, "text/plain", true},
      {"http://127.0.0.1:50995", "127.0.0.1:50994", false, "text/plain", true},
      {"http://", "", false, "text/plain", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.origem.value_or("(sem Origin)")) + " " + c.host + " " + c.tipo);
    EXPECT_EQ(CorpoDeOutraOrigemSemPermissao(c.origem, c.host, c.tls, c.tipo), c.recusado);
  }
}

TEST(PoliticaCors, ListaVaziaAbreAListaFechaEEcoaAsPermitidas) {
  // lista is the configured origin list. The cases show entries split on commas or spaces, trimmed
  // of spaces, compared without case and without a trailing slash.
  struct Caso {
    const char* lista;
    std::optional<std::string_view> origem;
    const char* host;
    bool tls;
    bool recusada;
    std::string cabecalhos;
  };
  const std::string kVary = "Vary: Origin\r\n";
  // With an empty list every origin gets the open headers, even with no Origin at all. With a
  // list, a missing Origin gets only Vary, and a listed origin is echoed. Anything else (another
  // scheme, a longer name, "null", "") is refused with only Vary. The service's own origin by IPv4
  // or bracketed IPv6 address passes when its scheme follows tls.
  const Caso casos[] = {
      {"", "https://qualquer.site", "h:1", false, false, kCorsAbertos},
      {"", std::nullopt, "h:1", false, false, kCorsAbertos},
      {"https://caixa.loja", std::nullopt, "h:1", false, false, kVary},
      {"https://caixa.loja", "https://caixa.loja", "h:1", false, false,
       CorsDe("https://caixa.loja")},
      {" https://Caixa.Loja/ ,http://10.0.0.5:8080", "HTTPS://caixa.loja", "h:1", false, false,
       CorsDe("HTTPS://caixa.loja")},
      {"https://caixa.loja,http://10.0.0.5:8080", "http://10.0.0.5:8080", "h:1", false, false,
       CorsDe("http://10.0.0.5:8080")},
      {"https://caixa.loja", "https://atacante.site", "h:1", false, true, kVary},
      {"https://caixa.loja", "http://caixa.loja", "h:1", false, true, kVary},
      {"https://caixa.loja", "https://caixa.loja.atacante.site", "h:1", false, true, kVary},
      {"https://caixa.loja", "null", "h:1", false, true, kVary},
      {"https://caixa.loja", "", "h:1", false, true, kVary},
      // The API's own pages (the documentation) call it from its own origin, reached by address.
      {"https://caixa.loja", "http://10.0.0.9:50994", "10.0.0.9:50994", false, false,
       CorsDe("http://10.0.0.9:50994")},
      {"https://caixa.loja", "https://10.0.0.9:50994", "10.0.0.9:50994", true, false,
       CorsDe("https://10.0.0.9:50994")},
      {"https://caixa.loja", "http://[::1]:50994", "[::1]:50994", false, false,
       CorsDe("http://[::1]:50994")},
      {"https://caixa.loja", "https://10.0.0.9:50994", "10.0.0.9:50994", false, true, kVary},
      // Under a name, Origin equal to Host is what a rebinding page sends: the name of its own
      // site, pointed at this machine. Only a listed name is let in.
      {"https://caixa.loja", "http://atacante.site:50994", "atacante.site:50994", false, true,
       kVary},
      {"https://caixa.loja", "http://balanca:50994", "balanca:50994", false, true, kVary},
      {"https://caixa.loja", "http://10.0.0.9.atacante.site:50994", "10.0.0.9.atacante.site:50994",
       false, true, kVary},
      {"https://caixa.loja http://balanca:50994", "http://balanca:50994", "balanca:50994", false,
       false, CorsDe("http://balanca:50994")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.lista) + " / " + std::string(c.origem.value_or("(nenhuma)")));
    const auto avaliacao = PoliticaCors(c.lista).Avaliar(c.origem, c.host, c.tls);
    EXPECT_EQ(avaliacao.recusada, c.recusada);
    EXPECT_EQ(avaliacao.cabecalhos, c.cabecalhos);
  }
}

// Runs a server with two routes and a given origin list and connection cap; maxConexoes 0 falls
// back to the default limit that LimiteDeConexoes gives for zero.
class ServidorComOrigens : public ::testing::Test {
 protected:
  void Escutar(const std::string& origens, int maxConexoes = 0) {
    // atendidos counts requests that reach the route, so a test can prove a refusal happened
    // before the handler ran.
    servidor.servidor.Registrar("POST", "/eco", [this](const PedidoHttp& p, RespostaHttp& r) {
      ++atendidos;
      r.Responder(200, p.Corpo);
    });
    servidor.servidor.Registrar("GET", "/test", [](const PedidoHttp&, RespostaHttp& r) {
      r.Corpo = "Texto fixo retornado pelo servidor.";
    });
    // The port is chosen before listening, so Host() and Trocar can build and send requests with
    // it.
    servidor.porta = teste::PortaLivre();
    servidor.servidor.Escutar(ConfiguracaoEscuta{
        .Porta = servidor.porta, .Origens = origens, .MaxConexoes = maxConexoes});
  }

  // Sends raw bytes and returns the raw reply, waiting at most 2 seconds, so tests can compare the
  // exact status line and header order.
  std::string Trocar(const std::string& pedido) {
    return teste::TrocarBruto(servidor.porta, pedido, 2s);
  }

  std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(servidor.porta) + "\r\n"; }

  teste::ServidorDeTeste servidor;
  std::atomic<int> atendidos{0};
};

// Content-Length 35 is the length of "Texto fixo retornado pelo servidor.". With no list, an
// OPTIONS answers 204 with the open headers even without Access-Control-Request-Method.
TEST_F(ServidorComOrigens, SemListaAsRespostasSaoAsDeSempre) {
  Escutar("");
  EXPECT_EQ(Trocar("GET /test HTTP/1.1\r\n" + Host() +
                   "Origin: https://qualquer.site\r\nConnection: close\r\n\r\n"),
            "HTTP/1.1 200 OK\r\n" + kCorsAbertos +
                "Content-Type: text/plain\r\nContent-Length: 35\r\nConnection: close\r\n\r\n"
                "Texto fixo retornado pelo servidor.");
  EXPECT_EQ(Trocar("OPTIONS /eco HTTP/1.1\r\n" + Host() +
                   "Origin: https://qualquer.site\r\nConnection: close\r\n\r\n"),
            "HTTP/1.1 204 No Content\r\n" + kCorsAbertos + "Connection: close\r\n\r\n");
}

// Open to every page, a form of any of them still writes nothing: refused unread, before the
// route; the same body said to be JSON (after a preflight) and a program's are served.
TEST_F(ServidorComOrigens, SemListaUmFormularioDeOutraOrigemNaoChegaARota) {
  // The text/plain POST from another origin gets 415 and never reaches /eco. The JSON POST with an
  // Origin and the form-encoded POST with no Origin both reach it, so atendidos ends at 2.
  Escutar("");
  const std::string formulario = Trocar("POST /eco HTTP/1.1\r\n" + Host() +
                                        "Origin: https://atacante.site\r\nContent-Type: "
                                        "text/plain\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_TRUE(formulario.starts_with("HTTP/1.1 415 Unsupported Media Type\r\n")) << formulario;
  EXPECT_EQ(atendidos, 0);
  const std::string json = Trocar("POST /eco HTTP/1.1\r\n" + Host() +
                                  "Origin: https://caixa.loja\r\nContent-Type: "
                                  "application/json\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_TRUE(json.starts_with("HTTP/1.1 200 OK\r\n")) << json;
  const std::string programa =
      Trocar("POST /eco HTTP/1.1\r\n" + Host() +
             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_TRUE(programa.starts_with("HTTP/1.1 200 OK\r\n")) << programa;
  EXPECT_EQ(atendidos, 2);
}

// Chromium's preflight from a page on the internet to the shop's network: a listed origin is
// let through; an open service (no list) or another page is not.
TEST_F(ServidorComOrigens, RedePrivadaSoParaAsOrigensDaLista) {
  // Sends a preflight for GET, with extra headers added. Allow-Private-Network must appear after
  // the CORS headers only when the browser asks for it and the origin is listed.
  const std::string pergunta = "Access-Control-Request-Private-Network: true\r\n";
  const std::string resposta = "Access-Control-Allow-Private-Network: true\r\n";
  auto preflight = [&](const std::string& origem, const std::string& extra) {
    return Trocar("OPTIONS /eco HTTP/1.1\r\n" + Host() + "Origin: " + origem +
                  "\r\nAccess-Control-Request-Method: GET\r\n" + extra +
                  "Connection: close\r\n\r\n");
  };
  Escutar("https://caixa.loja");
  EXPECT_EQ(preflight("https://caixa.loja", pergunta), "HTTP/1.1 204 No Content\r\n" +
                                                           CorsDe("https://caixa.loja") + resposta +
                                                           "Connection: close\r\n\r\n");
  EXPECT_EQ(preflight("https://caixa.loja", "").find(resposta), std::string::npos);
  EXPECT_EQ(preflight("https://atacante.site", pergunta).find(resposta), std::string::npos);
}

// With no list, a request for private-network access still gets only the open headers, with no
// Allow-Private-Network.
TEST_F(ServidorComOrigens, RedePrivadaNaoSeAbreSemLista) {
  Escutar("");
  const std::string r = Trocar("OPTIONS /eco HTTP/1.1\r\n" + Host() +
                               "Origin: https://qualquer.site\r\n"
                               "Access-Control-Request-Private-Network: true\r\n"
                               "Connection: close\r\n\r\n");
  EXPECT_EQ(r, "HTTP/1.1 204 No Content\r\n" + kCorsAbertos + "Connection: close\r\n\r\n");
}

// With a list, a preflight from an unlisted origin gets 403 with Vary and no Allow header. Its
// text/plain POST also gets 403 (415 is seen only when there is no list), and so does a rebinding
// request whose Origin matches its Host, all before the route.
TEST_F(ServidorComOrigens, ListaAtendeSoAsOrigensDelaERecusaAsOutras) {
  Escutar("https://caixa.loja");
  const std::string permitida =
      Trocar("OPTIONS /eco HTTP/1.1\r\n" + Host() +
             "Origin: https://caixa.loja\r\nAccess-Control-Request-Method: POST\r\n"
             "Connection: close\r\n\r\n");
  EXPECT_EQ(permitida, "HTTP/1.1 204 No Content\r\n" + CorsDe("https://caixa.loja") +
                           "Connection: close\r\n\r\n");

  const std::string preflight =
      Trocar("OPTIONS /eco HTTP/1.1\r\n" + Host() +
             "Origin: https://atacante.site\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(preflight.starts_with("HTTP/1.1 403 Forbidden\r\nVary: Origin\r\n")) << preflight;
  EXPECT_EQ(preflight.find("Access-Control-Allow"), std::string::npos) << preflight;

  // A page's form or text/plain POST goes without a preflight: refused all the same, unread.
  const std::string post = Trocar("POST /eco HTTP/1.1\r\n" + Host() +
                                  "Origin: https://atacante.site\r\nContent-Type: text/plain\r\n"
                                  "Content-Length: 2\r\n\r\n{}");
  EXPECT_TRUE(post.starts_with("HTTP/1.1 403 Forbidden\r\n")) << post;
  EXPECT_EQ(atendidos, 0);

  // A rebinding page: its own name pointed at this machine, so its Origin equals the Host.
  const std::string portaTexto = std::to_string(servidor.porta);
  const std::string religada =
      Trocar("POST /eco HTTP/1.1\r\nHost: atacante.site:" + portaTexto +
             "\r\nOrigin: http://atacante.site:" + portaTexto +
             "\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_TRUE(religada.starts_with("HTTP/1.1 403 Forbidden\r\n")) << religada;
  EXPECT_EQ(atendidos, 0);

  // A POST from the listed origin with no Content-Type reaches the route and carries its CORS
  // headers; it is the first request served in this test.
  const std::string aceito = Trocar("POST /eco HTTP/1.1\r\n" + Host() +
                                    "Origin: https://caixa.loja\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_TRUE(aceito.starts_with("HTTP/1.1 200 OK\r\n" + CorsDe("https://caixa.loja"))) << aceito;
  EXPECT_EQ(atendidos, 1);

  // Programs that are not browsers send no Origin: served as before, with no CORS to give.
  const std::string semOrigem =
      Trocar("GET /test HTTP/1.1\r\n" + Host() + "Connection: close\r\n\r\n");
  // Without an Origin only Vary is added, placed before Content-Type.
  EXPECT_TRUE(semOrigem.starts_with("HTTP/1.1 200 OK\r\nVary: Origin\r\nContent-Type"))
      << semOrigem;
}

// A configured value of zero or less gives 10000, and a positive value is kept as it is, even
// above 10000. The value is capped at the process's file limit minus kReservaDeArquivos, and never
// goes below 1, as the case with 64 files shows.
TEST(LimiteDeConexoes, ONumeroConfiguradoCabeNosArquivosDoProcesso) {
  struct Caso {
    int configurado;
    std::uint64_t arquivos;
    std::size_t esperado;
  };
  for (const Caso c : {Caso{0, 1048576, 10000}, Caso{-3, 1048576, 10000}, Caso{5, 1048576, 5},
                       Caso{50000, 1048576, 50000}, Caso{10000, 1024, 1024 - kReservaDeArquivos},
                       Caso{10000, 64, 1}}) {
    EXPECT_EQ(LimiteDeConexoes(c.configurado, c.arquivos), c.esperado)
        << c.configurado << " / " << c.arquivos;
  }
}

// Beyond the cap new connections are closed at once; those already open go on being served, and
// the log says so without a line per refused connection.
TEST_F(ServidorComOrigens, AlemDoMaximoNovasConexoesFecham) {
  // Installs a file logger in a temporary folder as the service log, so the test can count the
  // lines written about the cap.
  teste::PastaTemporaria pasta;
  auto logger = std::make_shared<TLogger>(ldFile, (pasta.Caminho() / "").string(), "");
  teste::ContextoDoTeste().LogServico.Definir(logger);
  Escutar("", 3);
  const std::string pedido = "GET /test HTTP/1.1\r\nHost: x\r\n\r\n";
  // Sends the request and reads until the body's last word "servidor." arrives, or the peer
  // closes, or 5 seconds pass. MSG_NOSIGNAL keeps a send on a socket that was already closed from
  // raising SIGPIPE.
  auto perguntar = [&](int s) {
    ::send(s, pedido.data(), pedido.size(), MSG_NOSIGNAL);
    timeval limite{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof(limite));
    std::string resposta;
    char bloco[4096];
    while (resposta.find("servidor.") == std::string::npos) {
      const ssize_t n = ::recv(s, bloco, sizeof bloco, 0);
      if (n <= 0) break;
      resposta.append(bloco, static_cast<std::size_t>(n));
    }
    return resposta;
  };
  std::vector<int> abertas;
  // Fills the three places. The requests carry no Connection: close, so each connection stays open
  // and holds its place.
  for (int i = 0; i < 3; ++i) {
    abertas.push_back(teste::Conectar(servidor.porta));
    ASSERT_GE(abertas.back(), 0);
    ASSERT_TRUE(perguntar(abertas.back()).starts_with("HTTP/1.1 200 OK")) << i;
  }
  const auto inicio = std::chrono::steady_clock::now();
  // Every connection past the cap must be closed without a reply, so perguntar returns "".
  for (int i = 0; i < 20; ++i) {
    const int demais = teste::Conectar(servidor.porta);
    ASSERT_GE(demais, 0);
    EXPECT_EQ(perguntar(demais), "") << "connection " << i << " past the cap was served";
    ::close(demais);
  }
  // The seconds spent on refused connections set the upper bound on the log lines checked below.
  const auto segundos =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio)
          .count();
  for (int s : abertas) EXPECT_TRUE(perguntar(s).starts_with("HTTP/1.1 200 OK"));

  ::close(abertas.back());
  abertas.pop_back();
  EXPECT_TRUE(teste::EsperarAte([&] {
    const int nova = teste::Conectar(servidor.porta);
    const bool atendida = nova >= 0 && perguntar(nova).starts_with("HTTP/1.1 200 OK");
    if (nova >= 0) ::close(nova);
    return atendida;
  })) << "a freed place takes a new connection";
  for (int s : abertas) ::close(s);

  // The log is flushed before its file is read.
  logger->Descarregar();
  std::size_t linhas = 0;
  for (const auto& linha : teste::Linhas(teste::LerArquivo(logger->ArquivoDoDia())))
    linhas += linha.find("conexões abertas, o máximo (MaxConexoes)") != std::string::npos;
  EXPECT_GE(linhas, 1u);
  // At least one line, and about one per second at most (plus 2), whatever the number of refused
  // connections.
  EXPECT_LE(linhas, static_cast<std::size_t>(segundos) + 2);
  // The server stops before the logger is removed, so it writes nothing to the service log
  // afterwards.
  servidor.servidor.Parar();
  teste::ContextoDoTeste().LogServico.Retirar();
}

}  // namespace
}  // namespace tarvex
