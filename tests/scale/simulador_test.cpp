// The simulator's frames read by the drivers, and the simulator as a program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "scale/device/tvx_device.h"
#include "scale/tvx_bal.h"
#include "tests/comum/apoio.h"
#include "tests/comum/simulador.h"
#include "tests/scale/apoio_balanca.h"
#include "tools/simulador/quadros.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using simulacao::PerfisSimulados;
using simulacao::SituacaoBalanca;
using teste::SimuladorBalancaTeste;

// Every frame the simulator plays must read, through its model's driver, as the weight or the
// code of its situation, under either decimal separator.
TEST(QuadrosSimuladosTest, CadaDriverLeOsQuadrosDoSeuModelo) {
  const SituacaoBalanca situacoes[] = {SituacaoBalanca::Estavel, SituacaoBalanca::Instavel,
                                       SituacaoBalanca::Negativo, SituacaoBalanca::Sobrecarga};
  for (char separador : {'.', ','}) {
    teste::RegionalDeTeste regional(separador);
    for (const auto& perfil : PerfisSimulados()) {
      // Read line by line, these frames are no single answer: the reads in lines check them.
      if (perfil.EmLinhas()) continue;
      TTvxBAL bal;
      bal.Modelo(perfil.modelo);
      bal.PosIni(perfil.posIni);
      bal.PosFim(perfil.posFim);
      for (auto situacao : situacoes) {
        for (double peso : {0.0, 1.25, 12.5, 150.005}) {
          auto quadro = perfil.quadro(situacao, peso);
          if (!quadro) continue;
          SCOPED_TRACE(RegistroDoModelo(perfil.modelo).nome);
          SCOPED_TRACE(*quadro);
          EXPECT_NEAR(bal.InterpretarRepostaPeso(*quadro), perfil.leitura(situacao, peso), 1e-9);
        }
      }
    }
  }
}

// "tabela N" plays a row of the model's frame table as it stands (for a model read in lines, as
// every line), and the driver reads it over the wire as the table says.
TEST(SimuladorProgramaTest, TabelaTocaALinhaComoEsta) {
  for (auto modelo : {TTvxBALModelo::balToledoBCS21, TTvxBALModelo::balToledoTi420}) {
    const simulacao::PerfilSimulado* perfil = simulacao::PerfilSimuladoDe(modelo);
    ASSERT_NE(perfil, nullptr);
    SimuladorBalancaTeste simulador(
        {"--tcp", "0", "--modelo", std::to_string(static_cast<int>(modelo))});
    TTvxBAL bal;
    bal.Modelo(modelo);
    bal.Porta(simulador.Porta());
    for (std::size_t linha = 1; linha <= 4 && linha <= perfil->quadros.size(); ++linha) {
      const auto& caso = perfil->quadros[linha - 1];
      SCOPED_TRACE(caso.legenda);
      teste::RegionalDeTeste regional(caso.separador);
      ASSERT_EQ(simulador.Comando("tabela " + std::to_string(linha)),
                std::string("OK tabela ") + caso.legenda);
      EXPECT_DOUBLE_EQ(bal.LePeso(1000), caso.esperado);
    }
  }
}

// A weight is typed with either decimal mark, on the command line as on standard input.
TEST(SimuladorProgramaTest, PesoInicialComPontoOuVirgula) {
  for (const char* texto : {"2,5", "2.5"}) {
    SCOPED_TRACE(texto);
    SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2", "--peso", texto});
    TTvxBAL bal;
    bal.Modelo(TTvxBALModelo::balToledo);
    bal.Porta(simulador.Porta());
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 2.5);
  }
  teste::Processo negativo({teste::Programa("SimuladorBalanca"), "--tcp", "0", "--peso", "-1"});
  EXPECT_EQ(negativo.AguardarFim(5s), 2);
}

TEST(SimuladorProgramaTest, AjudaEOpcoesErradas) {
  teste::Processo ajuda({teste::Programa("SimuladorBalanca"), "--help"});
  EXPECT_EQ(ajuda.AguardarFim(5s), 0);
  EXPECT_NE(ajuda.Saida().find("Uso: SimuladorBalanca --modelo N (--tcp PORTA | --pty)"),
            std::string::npos);
  EXPECT_NE(ajuda.Saida().find("sobrecarga"), std::string::npos);

  teste::Processo semPorta({teste::Programa("SimuladorBalanca"), "--modelo", "16"});
  EXPECT_EQ(semPorta.AguardarFim(5s), 2);
  teste::Processo modeloInexistente(
      {teste::Programa("SimuladorBalanca"), "--modelo", "99", "--pty"});
  EXPECT_EQ(modeloInexistente.AguardarFim(5s), 2);
  EXPECT_NE(modeloInexistente.Saida().find("modelo inexistente"), std::string::npos);
}

TEST(SimuladorProgramaTest, ComandosRespondemOkOuErro) {
  SimuladorBalancaTeste simulador({"--pty"});
  EXPECT_EQ(simulador.Comando("peso 1,5"), "OK peso");
  EXPECT_EQ(simulador.Comando("peso abc"), "ERRO peso inválido: abc");
  EXPECT_EQ(simulador.Comando("atraso -1"), "ERRO milissegundos inválidos: -1");
  EXPECT_EQ(simulador.Comando("voar"), "ERRO comando desconhecido: voar");
  std::string fechou = simulador.Comando("fechar");
  EXPECT_EQ(fechou.rfind("OK fechar PORTA /dev/pts/", 0), 0u) << fechou;
}

TEST(SimuladorProgramaTest, TerminaNoFimDaEntradaENoSigterm) {
  SimuladorBalancaTeste porEntrada({"--tcp", "0"});
  porEntrada.FecharEntrada();
  EXPECT_EQ(porEntrada.AguardarFim(3s), 0);

  SimuladorBalancaTeste porSinal({"--pty", "--continuo", "50"});
  ::kill(porSinal.Pid(), SIGTERM);
  EXPECT_EQ(porSinal.AguardarFim(3s), 0);
}

// A client of our own that sends raw bytes, to put two requests on the wire at once.
int Conectar(const std::string& porta) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endereco.sin_port =
      htons(static_cast<std::uint16_t>(std::stoi(porta.substr(porta.rfind(':') + 1))));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) return -1;
  return fd;
}

TEST(SimuladorProgramaTest, ContaPedidosQueSeSobrepoem) {
  SimuladorBalancaTeste simulador({"--tcp", "0", "--atraso", "200"});
  int cliente = Conectar(simulador.Porta());
  ASSERT_GE(cliente, 0);
  ASSERT_EQ(::send(cliente, "\x05", 1, MSG_NOSIGNAL), 1);
  std::this_thread::sleep_for(300ms);  // answered: the next request does not overlap
  ASSERT_EQ(::send(cliente, "\x05", 1, MSG_NOSIGNAL), 1);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(::send(cliente, "\x05", 1, MSG_NOSIGNAL), 1);
  ASSERT_TRUE(teste::EsperarAte([&] { return simulador.Requisicoes() == 3; }, 3s));
  EXPECT_EQ(simulador.Sobreposicoes(), 1);
  ::close(cliente);
}

TEST(SimuladorProgramaTest, SobreposicaoFatalEncerraComCodigo3) {
  SimuladorBalancaTeste simulador({"--tcp", "0", "--atraso", "500", "--sobreposicao-fatal"});
  int cliente = Conectar(simulador.Porta());
  ASSERT_GE(cliente, 0);
  ASSERT_EQ(::send(cliente, "\x05\x05", 2, MSG_NOSIGNAL), 2);
  EXPECT_EQ(simulador.AguardarFim(3s), 3);
  ::close(cliente);
}

TEST(SimuladorProgramaTest, BrutoEnviaOsBytesDecodificados) {
  SimuladorBalancaTeste simulador({"--tcp", "0"});
  TTvxBAL bal;
  bal.Porta(simulador.Porta());
  bal.Ativar();
  ASSERT_TRUE(teste::EsperarAte([&] { return simulador.Conexoes() == 1; }, 3s));
  ASSERT_EQ(simulador.Comando("bruto \\x02AB\\r\\n\\\\"), "OK bruto");
  ASSERT_TRUE(teste::EsperarAte([&] { return bal.Device().BytesParaLer() >= 6; }, 3s));
  EXPECT_EQ(bal.Device().LeString(500),
            "\x02"
            "AB\r\n\\");
}

// The Toledo takes prices and commands between its requests, whole or in pieces; a frame that
// is no price is refused, and the bytes around it still count.
TEST(SimuladorProgramaTest, ToledoRespondePrecoEImprimeOQueRecebe) {
  SimuladorBalancaTeste simulador({"--tcp", "0", "--modelo", "2"});
  int cliente = Conectar(simulador.Porta());
  ASSERT_GE(cliente, 0);
  auto enviar = [&](const std::string& bytes) {
    ASSERT_EQ(::send(cliente, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  };
  auto receber = [&](std::size_t quantidade) {
    std::string lidos;
    teste::EsperarAte(
        [&] {
          char bloco[64];
          ssize_t n = ::recv(cliente, bloco, sizeof bloco, MSG_DONTWAIT);
          if (n > 0) lidos.append(bloco, static_cast<std::size_t>(n));
          return lidos.size() >= quantidade;
        },
        3s);
    return lidos;
  };
  enviar(
      "T\x02"
      "0012");
  std::this_thread::sleep_for(50ms);
  enviar(
      "50\x03Z\x02"
      "12\x03L");
  EXPECT_EQ(receber(2), "\x06\x15");
  EXPECT_EQ(simulador.AguardarRecebido("COMANDO L"), "RECEBIDO COMANDO L (display)");
  EXPECT_EQ(simulador.Recebidos(),
            (std::vector<std::string>{
                "RECEBIDO COMANDO T (tara)", "RECEBIDO PRECO 001250 (12.50/kg) RESPOSTA ACK",
                "RECEBIDO COMANDO Z (zero)", "RECEBIDO PRECO INVALIDO \\x0212\\x03 RESPOSTA NAK",
                "RECEBIDO COMANDO L (display)"}));
  EXPECT_EQ(simulador.Comando("preco recusar"), "OK preco recusar");
  enviar(
      "\x02"
      "000100\x03");
  EXPECT_EQ(receber(1), "\x15");
  EXPECT_EQ(simulador.Comando("preco talvez").rfind("ERRO", 0), 0u);
  ::close(cliente);
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// At a line rate the answer comes a byte at a time, in order: at 300 baud a Toledo frame of 17
// bytes takes over half a second, so the first read finds only its beginning.
TEST(SimuladorBaudTest, RespostaChegaNoRitmoDaLinha) {
  teste::SimuladorBalancaTeste simulador(
      {"--tcp", "0", "--modelo", "2", "--peso", "1.25", "--baud", "300"});
  TTvxDevice device;
  device.Porta(simulador.Porta());
  device.Ativar();
  device.EnviaString("\x05");
  const std::string primeiros = device.LeString(2000);
  EXPECT_LT(primeiros.size(), 17u) << "the whole frame at once";
  std::string resposta = primeiros;
  while (resposta.find('\r') == std::string::npos) resposta += device.LeString(2000);
  // The indicators' continuous output: three decimals (status A '-'), kg (status B '0').
  EXPECT_EQ(resposta,
            "\x02"
            "-0 001250000000\r");
}

}  // namespace
}  // namespace tarvex
