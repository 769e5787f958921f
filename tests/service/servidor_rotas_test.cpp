/*
 * Runs a real `ServidorHttp` on a free local port and drives it with an httplib client or raw
 * bytes. The fixture installs the service's routes plus a counting `GET /api/v1/peso` and a `POST
 * /eco`, then starts listening and opens the client. The tests cover CORS headers on every answer,
 * 404/405 route misses, handler exceptions and the body-size limit. They also cover control bytes
 * in the target, redirects, HEAD on a kept-alive connection, blocked handlers and large answers.
 * `leiturasDePeso` lets a test prove that a request never reached that handler.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/api/rotas_api.h"
#include "service/aplicacao/server_initializer.h"
#include "tests/service/servidor_apoio.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// The five CORS headers that `EsperarCors` requires, whatever the status: 200, 204, 400-class, 413
// or 500.
const char* const kCabecalhosCors[][2] = {
    {"Access-Control-Allow-Origin", "*"},   {"Access-Control-Allow-Credentials", "true"},
    {"Access-Control-Allow-Headers", "*"},  {"Access-Control-Allow-Methods", "*"},
    {"Access-Control-Expose-Headers", "*"},
};

void EsperarCors(const httplib::Response& resposta) {
  for (const auto& [nome, valor] : kCabecalhosCors) {
    EXPECT_EQ(resposta.get_header_value(nome), valor) << nome << " em " << resposta.status;
  }
}

class ServidorRotas : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = alvo.servidor;
    InitializeAPIs(s, TratadoresApi{});
    // Counts every run, so a test can assert that an OPTIONS, a route miss or a bad target never
    // reached this handler. It is also how the HEAD test shows that the GET handler runs.
    s.Registrar("GET", "/api/v1/peso", [this](const PedidoHttp&, RespostaHttp& r) {
      ++leiturasDePeso;
      r.Responder(200, "{\"peso\":1.5}", "application/json");
    });
    // Answers with the body's length, a colon and at most its first 8 bytes. For example, a 7-byte
    // body `{"a":1}` gives `7:{"a":1}`, because `substr` stops at the end of a shorter string.
    s.Registrar("POST", "/eco", [](const PedidoHttp& p, RespostaHttp& r) {
      r.Responder(200, std::to_string(p.Corpo.size()) + ":" + p.Corpo.substr(0, 8));
    });
    // Listening starts only after every route is registered, and the client is built only then,
    // since `alvo.porta` is known at that point.
    alvo.Escutar();
    cliente = std::make_unique<httplib::Client>("127.0.0.1", alvo.porta);
    // Bounds each read so that a server that never answers fails the test instead of hanging it.
    cliente->set_read_timeout(10s);
  }

  teste::ServidorDeTeste alvo;
  std::unique_ptr<httplib::Client> cliente;
  std::atomic<int> leiturasDePeso{0};
};

TEST_F(ServidorRotas, TestRespondeOTextoFixo) {
  auto r = cliente->Get("/test?qualquer=1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "Texto fixo retornado pelo servidor.");
  EsperarCors(*r);
}

TEST_F(ServidorRotas, OptionsRespondeSemRotaESemCorpo) {
  // An OPTIONS request gets 204 with an empty body both for a path that has a route and for one
  // that has none, and no handler runs.
  for (const char* caminho : {"/api/v1/peso", "/nao/existe"}) {
    auto r = cliente->Options(caminho);
    ASSERT_TRUE(r) << caminho;
    EXPECT_EQ(r->status, 204) << caminho;
    EXPECT_EQ(r->body, "") << caminho;
    EsperarCors(*r);
  }
  EXPECT_EQ(leiturasDePeso, 0);
}

TEST_F(ServidorRotas, CaminhoOuMetodoSemRota) {
  struct Caso {
    const char* metodo;
    const char* caminho;
    int status;
    const char* corpo;
  };
  // Paths match exactly: a different case or a trailing slash is a 404. A known path asked with
  // another method is a 405. Every case sends a `{}` body so that the body itself plays no part.
  const Caso casos[] = {
      {"GET", "/nada", 404, "Not Found"},
      {"GET", "/TEST", 404, "Not Found"},
      {"GET", "/test/", 404, "Not Found"},
      {"POST", "/nada", 404, "Not Found"},
      {"POST", "/test", 405, "Method Not Allowed"},
      {"PUT", "/test", 405, "Method Not Allowed"},
      {"GET", "/eco", 405, "Method Not Allowed"},
      {"DELETE", "/api/v1/peso", 405, "Method Not Allowed"},
  };
  for (const Caso& caso : casos) {
    httplib::Request pedido;
    pedido.method = caso.metodo;
    pedido.path = caso.caminho;
    pedido.body = "{}";
    auto r = cliente->send(pedido);
    ASSERT_TRUE(r) << caso.metodo << ' ' << caso.caminho;
    EXPECT_EQ(r->status, caso.status) << caso.metodo << ' ' << caso.caminho;
    EXPECT_EQ(r->body, caso.corpo) << caso.metodo << ' ' << caso.caminho;
    EsperarCors(*r);
  }
  EXPECT_EQ(leiturasDePeso, 0);
}

TEST_F(ServidorRotas, ErroQueEscapaDoTratador) {
  struct Caso {
    const char* caminho;
    TratadorHttp tratador;
    int status;
    const char* corpo;
  };
  // A thrown error of any type becomes a 500 with a fixed body, even when the handler had already
  // set a 201. An answer that was already set to 400 before the throw is kept as it was.
  const Caso casos[] = {
      {"/erro", [](const PedidoHttp&, RespostaHttp&) { throw std::runtime_error("falhou"); }, 500,
       "Internal Application Error"},
      {"/estranho", [](const PedidoHttp&, RespostaHttp&) { throw 42; }, 500,
       "Internal Application Error"},
      {"/criado-e-erro",
       [](const PedidoHttp&, RespostaHttp& r) {
         r.Responder(201, "{}", "application/json");
         throw std::runtime_error("depois");
       },
       500, "Internal Application Error"},
      {"/ja-respondido",
       [](const PedidoHttp&, RespostaHttp& r) {
         r.Responder(400, "JSON inválido.", "application/json");
         throw std::runtime_error("depois");
       },
       400, "JSON inválido."},
  };
  // All routes are registered before the first request, while the server is already listening.
  for (const Caso& caso : casos) alvo.servidor.Registrar("GET", caso.caminho, caso.tratador);
  for (const Caso& caso : casos) {
    auto r = cliente->Get(caso.caminho);
    ASSERT_TRUE(r) << caso.caminho;
    EXPECT_EQ(r->status, caso.status) << caso.caminho;
    EXPECT_EQ(r->body, caso.corpo) << caso.caminho;
    EsperarCors(*r);
  }
  // A later request still gets 200, so an escaped exception leaves the server serving.
  auto depois = cliente->Get("/test");
  ASSERT_TRUE(depois);
  EXPECT_EQ(depois->status, 200);
}

TEST_F(ServidorRotas, CorpoAteOLimiteChegaInteiroAlemDeleE413) {
  // A body of exactly the limit reaches the handler whole: its length, then the first eight `a`s.
  auto noLimite = cliente->Post("/eco", std::string(kTamanhoMaximoCorpo, 'a'), "application/json");
  ASSERT_TRUE(noLimite);
  EXPECT_EQ(noLimite->status, 200);
  EXPECT_EQ(noLimite->body, std::to_string(kTamanhoMaximoCorpo) + ":aaaaaaaa");

  auto grande =
      cliente->Post("/eco", std::string(kTamanhoMaximoCorpo + 1, 'a'), "application/json");
  ASSERT_TRUE(grande);
  EXPECT_EQ(grande->status, 413);
  EsperarCors(*grande);

  // Chunked bodies announce no length, so the limit is counted as they arrive.
  std::size_t enviado = 0;
  // A provider with no length makes the client send the body in chunks of 64 KiB. It finishes only
  // after twice the limit, so the 413 has to come from counting the bytes as they arrive.
  auto emPartes = cliente->Post(
      "/eco",
      [&](std::size_t, httplib::DataSink& saida) {
        std::string bloco(64 * 1024, 'b');
        saida.write(bloco.data(), bloco.size());
        enviado += bloco.size();
        if (enviado >= 2 * kTamanhoMaximoCorpo) saida.done();
        return true;
      },
      "application/json");
  ASSERT_TRUE(emPartes);
  EXPECT_EQ(emPartes->status, 413);

  // A small post afterwards still works and is read whole.
  auto depois = cliente->Post("/eco", "{\"a\":1}", "application/json");
  ASSERT_TRUE(depois);
  EXPECT_EQ(depois->body, "7:{\"a\":1}");
}

TEST_F(ServidorRotas, CorpoGrandeAnunciadoERecusadoAntesDeSerEnviado) {
  // The request announces a body far over the limit with `Expect: 100-continue` and sends none. A
  // 413 within the 2 s exchange shows the refusal comes from the header alone, without waiting for
  // the body.
  std::string resposta = teste::TrocarBruto(
      alvo.porta,
      "POST /eco HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: 104857600\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n",
      2s);
  EXPECT_TRUE(resposta.starts_with("HTTP/1.1 413")) << resposta;
  EXPECT_NE(resposta.find("Access-Control-Allow-Origin: *"), std::string::npos) << resposta;
}

TEST_F(ServidorRotas, PostSemTamanhoNemPartesTemCorpoVazio) {
  auto antes = std::chrono::steady_clock::now();
  // There is neither a Content-Length nor chunking, so the body counts as empty. The answer ends
  // `0:`, and arriving in under 1 s shows the server did not wait for body bytes.
  std::string resposta = teste::TrocarBruto(
      alvo.porta, "POST /eco HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 3s);
  EXPECT_TRUE(resposta.starts_with("HTTP/1.1 200")) << resposta;
  EXPECT_TRUE(resposta.ends_with("\r\n\r\n0:")) << resposta;
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 1s);
}

TEST_F(ServidorRotas, CaminhoComBarrasRepetidasVaiParaOCaminhoSimples) {
  // Repeated leading slashes are collapsed and the client is sent there with a permanent 308.
  auto r = cliente->Get("//swagger/doc/html");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 308);
  EXPECT_EQ(r->get_header_value("Location"), "/swagger/doc/html");
}

// A target is answered from what the client wrote: a redirect keeps its escapes as they came, and
// a control byte, sent raw or escaped, anywhere in the target, is a bad request before anything
// else is looked at (the OPTIONS answer, the redirect, the route).
TEST_F(ServidorRotas, AlvoComByteDeControleE400EORedirecionamentoNaoODecodifica) {
  struct Caso {
    const char* metodo;
    const char* alvo;
    const char* inicio;
  };
  const Caso casos[] = {
      {"GET", "//x%0d%0aSet-Cookie:%20a=b", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET", "//swagger/doc/html%0D%0A%0D%0AHTTP/1.1%20200%20OK", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET", "/test%00", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET", "//test%0d", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET", "/test?a=%0a", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET", "/test%7f", "HTTP/1.1 400 Bad Request\r\n"},
      {"OPTIONS", "/api/v1/peso%0d%0aX:%20y", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET", "//swagger/doc/%68tml%20x", "HTTP/1.1 308 Permanent Redirect\r\n"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.metodo) + " " + caso.alvo);
    const std::string resposta =
        teste::TrocarBruto(alvo.porta, std::string(caso.metodo) + " " + caso.alvo +
                                           " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(resposta.starts_with(caso.inicio)) << resposta;
    // Only the header block is searched, since an injected header would have to appear there to
    // take effect.
    const std::string cabecalhos = resposta.substr(0, resposta.find("\r\n\r\n"));
    EXPECT_EQ(cabecalhos.find("Set-Cookie"), std::string::npos) << resposta;
    EXPECT_EQ(cabecalhos.find("X: y"), std::string::npos) << resposta;
    EXPECT_EQ(cabecalhos.find('\0'), std::string::npos) << resposta;
    // For the 308 case, the `Location` must carry `%68` and `%20` exactly as sent and not decoded.
    if (std::string_view(caso.inicio).find("308") != std::string_view::npos) {
      EXPECT_NE(cabecalhos.find("\r\nLocation: /swagger/doc/%68tml%20x\r\n"), std::string::npos)
          << resposta;
    }
  }
  // Here the carriage return is a raw byte inside the target instead of an escape, and it still
  // gets a 400.
  const std::string cru = teste::TrocarBruto(
      alvo.porta, std::string("GET /te\rst HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  EXPECT_TRUE(cru.starts_with("HTTP/1.1 400 Bad Request\r\n")) << cru;
  // The OPTIONS case had a control byte, and the zero count shows it never reached the peso
  // handler.
  EXPECT_EQ(leiturasDePeso, 0);
}

// HEAD on one kept-alive connection: each answer is its headers alone, with the length the GET's
// body would have, so the answers after it are read where they begin.
TEST_F(ServidorRotas, HeadRespondeComoGetSemCorpoEOsOutrosSemCorpoTambem) {
  // Five pipelined requests on one connection. Only the last asks to close, which ends the
  // exchange.
  const std::string resposta =
      teste::TrocarBruto(alvo.porta,
                         "HEAD /test HTTP/1.1\r\nHost: x\r\n\r\n"
                         "HEAD /api/v1/peso HTTP/1.1\r\nHost: x\r\n\r\n"
                         "HEAD /eco HTTP/1.1\r\nHost: x\r\n\r\n"
                         "HEAD /nada HTTP/1.1\r\nHost: x\r\n\r\n"
                         "GET /test HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::vector<std::string> partes;
  // Splits at each blank line: five header blocks plus the final GET's body make 6 parts. A HEAD
  // answer that carried a body would shift every later part.
  for (std::size_t inicio = 0;;) {
    const std::size_t fim = resposta.find("\r\n\r\n", inicio);
    partes.push_back(resposta.substr(inicio, fim == std::string::npos ? fim : fim - inicio));
    if (fim == std::string::npos) break;
    inicio = fim + 4;
  }
  ASSERT_EQ(partes.size(), 6u) << resposta;
  EXPECT_TRUE(partes[0].starts_with("HTTP/1.1 200 OK\r\n")) << partes[0];
  // 35 is the byte length of `Texto fixo retornado pelo servidor.`, the GET's body.
  EXPECT_NE(partes[0].find("\r\nContent-Length: 35"), std::string::npos) << partes[0];
  EXPECT_TRUE(partes[1].starts_with("HTTP/1.1 200 OK\r\n")) << partes[1];
  // 12 is the length of `{"peso":1.5}`, the body the counting handler would send.
  EXPECT_NE(partes[1].find("\r\nContent-Type: application/json\r\nContent-Length: 12"),
            std::string::npos)
      << partes[1];
  // `/eco` has only a POST route, so a HEAD there is a 405 that names POST in `Allow`.
  EXPECT_TRUE(partes[2].starts_with("HTTP/1.1 405 Method Not Allowed\r\n")) << partes[2];
  EXPECT_NE(partes[2].find("\r\nAllow: POST"), std::string::npos) << partes[2];
  EXPECT_TRUE(partes[3].starts_with("HTTP/1.1 404 Not Found\r\n")) << partes[3];
  EXPECT_TRUE(partes[4].starts_with("HTTP/1.1 200 OK\r\n")) << partes[4];
  EXPECT_EQ(partes[5], "Texto fixo retornado pelo servidor.");
  EXPECT_EQ(leiturasDePeso, 1) << "a HEAD runs the GET's handler";
}

TEST_F(ServidorRotas, PedidosPresosNaoSeguramOsOutros) {
  std::mutex trava;
  std::condition_variable sinal;
  int presos = 0;
  bool soltar = false;
  // Each handler marks itself held and then blocks until `soltar`. This keeps 16 requests in
  // flight inside the server at once.
  alvo.servidor.Registrar("GET", "/lento", [&](const PedidoHttp&, RespostaHttp& r) {
    std::unique_lock espera(trava);
    ++presos;
    sinal.notify_all();
    sinal.wait(espera, [&] { return soltar; });
    r.Corpo = "lido";
  });

  constexpr int kPresos = 16;
  std::vector<std::thread> clientes;
  std::atomic<int> respondidos{0};
  for (int i = 0; i < kPresos; ++i) {
    clientes.emplace_back([&] {
      httplib::Client lento("127.0.0.1", alvo.porta);
      lento.set_read_timeout(20s);
      auto r = lento.Get("/lento");
      if (r && r->status == 200 && r->body == "lido") ++respondidos;
    });
  }
  bool todosPresos = false;
  {
    std::unique_lock espera(trava);
    // Waits at most 10 s for all 16 handlers to be inside. The result is only asserted after the
    // threads are let go.
    todosPresos = sinal.wait_for(espera, 10s, [&] { return presos == kPresos; });
  }

  // Answered while all 16 are held, since they are let go only afterwards: no wall-clock bound is
  // needed to show that /test does not wait for them.
  auto r = cliente->Get("/test");

  {
    // Release and join happen before any ASSERT, because an early return would leave handlers
    // blocked on this stack's locals and destroy joinable threads.
    std::lock_guard guarda(trava);
    soltar = true;
  }
  sinal.notify_all();
  for (auto& c : clientes) c.join();

  ASSERT_TRUE(todosPresos);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "Texto fixo retornado pelo servidor.");
  // Every held request still got its own answer once it was released.
  EXPECT_EQ(respondidos, kPresos);
}

// A worker sends what the socket takes at once and the loop the rest: an answer far larger than
// the socket's buffers, read only after a pause, must arrive whole and in order, and the
// connection then go on or close as the request asked.
TEST_F(ServidorRotas, RespostaGrandeDeTrabalhadorChegaInteiraEAConexaoSegueOuFecha) {
  std::string grande(16 * 1024 * 1024, '\0');
  // A repeating pattern of period 23 instead of one letter, so that bytes arriving out of order or
  // duplicated fail the comparison.
  for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>('a' + i % 23);
  alvo.servidor.Registrar("GET", "/grande",
                          [&grande](const PedidoHttp&, RespostaHttp& r) { r.Corpo = grande; });

  for (const bool fechar : {false, true}) {
    SCOPED_TRACE(fechar ? "Connection: close" : "keep-alive");
    const int s = teste::Conectar(alvo.porta);
    ASSERT_GE(s, 0);
    // A receive time-out of 10 s makes a stalled transfer fail instead of hanging the test.
    timeval limite{10, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof(limite));
    const std::string pedido = std::string("GET /grande HTTP/1.1\r\nHost: t\r\n") +
                               (fechar ? "Connection: close\r\n" : "") + "\r\n";
    ::send(s, pedido.data(), pedido.size(), MSG_NOSIGNAL);
    // The pause lets the server fill the socket buffers before anything is read, so the rest has
    // to be sent as the client drains them.
    std::this_thread::sleep_for(300ms);

    std::string recebido;
    char bloco[65536];
    auto ler = [&] {
      const ssize_t n = ::recv(s, bloco, sizeof(bloco), 0);
      if (n > 0) recebido.append(bloco, static_cast<std::size_t>(n));
      return n;
    };
    // Reads until the end of the headers, or until the socket closes or times out.
    while (recebido.find("\r\n\r\n") == std::string::npos && ler() > 0) {
    }
    const auto fimCabecalho = recebido.find("\r\n\r\n");
    ASSERT_NE(fimCabecalho, std::string::npos);
    EXPECT_NE(recebido.find("Content-Length: " + std::to_string(grande.size())), std::string::npos);
    // The exact byte count of the answer: headers, the blank line's 4 bytes and the body. Reading
    // stops there, so no later bytes are taken in.
    const std::size_t total = fimCabecalho + 4 + grande.size();
    while (recebido.size() < total && ler() > 0) {
    }
    ASSERT_EQ(recebido.size(), total);
    EXPECT_TRUE(recebido.compare(fimCabecalho + 4, grande.size(), grande) == 0);

    if (fechar) {
      // With `Connection: close`, the next read must see end of stream (0), not more data.
      EXPECT_EQ(ler(), 0);
    } else {
      recebido.clear();
      // On a kept-alive connection, the same socket must carry a second request and its answer.
      const std::string outro = "GET /test HTTP/1.1\r\nHost: t\r\n\r\n";
      ::send(s, outro.data(), outro.size(), MSG_NOSIGNAL);
      while (recebido.find("servidor.") == std::string::npos && ler() > 0) {
      }
      EXPECT_NE(recebido.find("Texto fixo retornado pelo servidor."), std::string::npos);
    }
    ::close(s);
  }
}

}  // namespace
}  // namespace tarvex
