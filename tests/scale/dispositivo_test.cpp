// The device channel: port texts, settings, the three reads, purging, and peers that go away.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "scale/codigos_peso.h"
#include "scale/device/canais.h"
#include "scale/device/descoberta.h"
#include "scale/device/tarefa_no_prazo.h"
#include "scale/device/tvx_device.h"
#include "scale/tvx_bal.h"
#include "tests/comum/apoio.h"
#include "tests/roteiro/roteiro.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

// Whole milliseconds on the steady clock, truncated. The tests check elapsed time as both lower
// and upper bounds.
long long MilissegundosDesde(Relogio::time_point inicio) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio).count();
}

// A pseudo-terminal pair: the device opens the slave as its serial port, the test plays the
// scale on the master.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    // grantpt and unlockpt must succeed before the slave can be opened. O_NOCTTY keeps the master
    // from becoming the test's controlling terminal.
    mestre_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mestre_ < 0 || ::grantpt(mestre_) != 0 || ::unlockpt(mestre_) != 0)
      throw std::runtime_error("posix_openpt falhou");
    char nome[128];
    ::ptsname_r(mestre_, nome, sizeof nome);
    // The slave's path is the port text the device opens.
    escravo_ = nome;
  }
  ~PseudoTerminal() { Fechar(); }
  const std::string& Escravo() const { return escravo_; }
  void Escrever(const std::string& bytes) const {
    // One write must take the whole string. ASSERT here only returns from this helper, not from
    // the test.
    ASSERT_EQ(::write(mestre_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string Ler() const {
    char bloco[256];
    // One blocking read of up to 256 bytes. A closed line or an error gives an empty string, so
    // callers accumulate until they have enough.
    ssize_t n = ::read(mestre_, bloco, sizeof bloco);
    return n > 0 ? std::string(bloco, static_cast<std::size_t>(n)) : std::string();
  }
  // Closing the master leaves the slave with no other end, which is what
  // LinhaQueSomeEUmErroNaLeituraNaoUmaEspera relies on. The -1 makes a second close a no-op,
  // including the one in the destructor.
  void Fechar() {
    if (mestre_ >= 0) ::close(mestre_);
    mestre_ = -1;
  }

 private:
  int mestre_ = -1;
  std::string escravo_;
};

// A TCP peer on loopback that accepts one connection.
class PeerTcp {
 public:
  PeerTcp() {
    ouvinte_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    // The zero-initialised port (0) lets the kernel pick a free one, which getsockname then reads
    // back into the "TCP:host:port" text the device takes.
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(ouvinte_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
    ::listen(ouvinte_, 1);
    socklen_t tamanho = sizeof endereco;
    ::getsockname(ouvinte_, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    porta_ = "TCP:127.0.0.1:" + std::to_string(ntohs(endereco.sin_port));
  }
  ~PeerTcp() {
    Fechar(false);
    ::close(ouvinte_);
  }
  const std::string& Porta() const { return porta_; }
  // Blocks until the device connects. The tests call it after Ativar, when the connection is
  // already waiting in the backlog of one.
  void Aceitar() { conexao_ = ::accept(ouvinte_, nullptr, nullptr); }
  void Escrever(const std::string& bytes) const {
    ::send(conexao_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // False once the reader has gone.
  bool EscreverTudo(const std::string& bytes) const {
    // A short or failed send counts as the reader having gone.
    return ::send(conexao_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  void Fechar(bool reiniciar) {
    if (conexao_ < 0) return;
    if (reiniciar) {
      // SO_LINGER on with a zero time makes close reset the connection instead of ending it in
      // order; this is the "restarted" peer.
      linger semEspera{1, 0};
      ::setsockopt(conexao_, SOL_SOCKET, SO_LINGER, &semEspera, sizeof semEspera);
    }
    ::close(conexao_);
    conexao_ = -1;
  }

 private:
  int ouvinte_ = -1;
  int conexao_ = -1;
  std::string porta_;
};

// The most memory this process has held since the last call, in KiB (the high-water mark of
// /proc, cleared at each call).
long PicoDeMemoriaKb() {
  std::ifstream status("/proc/self/status");
  long pico = 0;
  for (std::string linha; std::getline(status, linha);)
    if (linha.starts_with("VmHWM:")) pico = std::stol(linha.substr(6));
  // Writing 5 to clear_refs resets the high-water mark on Linux, so the next call measures only
  // what came after this one.
  std::ofstream("/proc/self/clear_refs") << "5";
  return pico;
}

// A scale that floods its connection with 64 KB blocks and no pause, up to 256 MB so that a read
// that keeps taking still ends. Stops when the reader goes.
class Inundacao {
 public:
  explicit Inundacao(PeerTcp& peer) : peer_(peer) {
    // Accepts before starting the thread, so the flood begins on the device's connection.
    peer_.Aceitar();
    fio_ = std::thread([this] {
      const std::string bloco(64 * 1024, '5');
      // 4096 blocks of 64 KiB make 256 MiB. A send fails only once the device closes, so the tests
      // close the device before the scope ends. Otherwise this destructor, run first, would wait
      // on a blocked send.
      for (int i = 0; i < 4096; ++i)
        if (!peer_.EscreverTudo(bloco)) return;
    });
  }
  ~Inundacao() { fio_.join(); }

 private:
  PeerTcp& peer_;
  std::thread fio_;
};

// Port text as given, as the device keeps it, and the type it selects.
struct CasoPorta {
  const char* texto;
  const char* guardado;
  TTvxDeviceType tipo;
};

TEST(PortaTest, TextoDecideOTipoEComoFicaGuardado) {
  // COM and LPT names are trimmed and upper-cased, as "  lpt1 " becomes "LPT1". Other texts are
  // kept as given, and an unrecognised name or an empty one selects no device.
  const CasoPorta casos[] = {
      {"tcp:10.0.0.5", "tcp:10.0.0.5", TTvxDeviceType::dtTCP},
      {"com3", "COM3", TTvxDeviceType::dtSerial},
      {"  lpt1 ", "LPT1", TTvxDeviceType::dtParallel},
      {"/dev/ttyUSB0", "/dev/ttyUSB0", TTvxDeviceType::dtSerial},
      {"\\\\.\\COM10", "\\\\.\\COM10", TTvxDeviceType::dtSerial},
      {"*", "*", TTvxDeviceType::dtRawPrinter},
      {"null", "null", TTvxDeviceType::dtNenhum},
      {"RAW:Impressora", "RAW:Impressora", TTvxDeviceType::dtRawPrinter},
      {"bth:balanca", "bth:balanca", TTvxDeviceType::dtBlueTooth},
      {"saida.txt", "saida.txt", TTvxDeviceType::dtFile},
      {"FILE:/tmp/saida", "FILE:/tmp/saida", TTvxDeviceType::dtFile},
      {"DLL:gancho", "DLL:gancho", TTvxDeviceType::dtHook},
      {"USB:lp0", "USB:lp0", TTvxDeviceType::dtUSB},
      {"\\\\?\\usb#vid_1234", "\\\\?\\usb#vid_1234", TTvxDeviceType::dtUSB},
      {"C:\\temp\\saida", "C:\\temp\\saida", TTvxDeviceType::dtFile},
      {"balanca", "balanca", TTvxDeviceType::dtNenhum},
      {"", "", TTvxDeviceType::dtNenhum},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    TTvxDevice device;
    device.Porta(caso.texto);
    EXPECT_EQ(device.Porta(), caso.guardado);
    EXPECT_EQ(device.DeviceType(), caso.tipo);
  }
}

TEST(PortaTest, EnderecoTcpECaminhosDoSistema) {
  EnderecoTCP semPorta = LerEnderecoTCP("tcp:10.0.0.5");
  EXPECT_EQ(semPorta.host, "10.0.0.5");
  // Without a port the address takes 9100.
  EXPECT_EQ(semPorta.porta, "9100");
  EnderecoTCP comPorta = LerEnderecoTCP("TCP:balanca.local:4001");
  EXPECT_EQ(comPorta.host, "balanca.local");
  EXPECT_EQ(comPorta.porta, "4001");
  EXPECT_EQ(LerEnderecoTCP("TCP:h:1234567").porta, "12345");  // at most 5 characters

  // COMn maps to ttyS numbered n-1, as COM3 to ttyS2 and COM10 to ttyS9. COM0 has no such node and
  // gives an empty path.
  EXPECT_EQ(CaminhoDoDispositivo("COM3"), "/dev/ttyS2");
  EXPECT_EQ(CaminhoDoDispositivo("\\\\.\\COM10"), "/dev/ttyS9");
  EXPECT_EQ(CaminhoDoDispositivo("LPT1"), "/dev/lp0");
  EXPECT_EQ(CaminhoDoDispositivo("USB:lp0"), "/dev/usb/lp0");
  EXPECT_EQ(CaminhoDoDispositivo("/dev/ttyACM0"), "/dev/ttyACM0");
  EXPECT_EQ(CaminhoDoDispositivo("COM0"), "");

  // The FILE: prefix is matched in any case and removed, but a bare "FILE" is a file name.
  EXPECT_EQ(CaminhoDoArquivo("file:/tmp/saida"), "/tmp/saida");
  EXPECT_EQ(CaminhoDoArquivo("balanca.txt"), "balanca.txt");
  EXPECT_EQ(CaminhoDoArquivo("FILE"), "FILE");
}

TEST(ConfiguracaoSerialTest, FaixasDeBaudEDataComOsTextosDoErro) {
  TTvxDevice device;
  // The bounds are 50 and 4000000. A value just outside each throws, and the error leaves the
  // setting as it was.
  for (int baud : {49, 4000001}) {
    try {
      device.Baud(baud);
      ADD_FAILURE() << baud;
    } catch (const ErroDispositivo& erro) {
      EXPECT_STREQ(erro.what(),
                   "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos "
                   "Seriais utilizam: 9600");
    }
  }
  for (int data : {4, 9}) {
    try {
      device.Data(data);
      ADD_FAILURE() << data;
    } catch (const ErroDispositivo& erro) {
      EXPECT_STREQ(erro.what(),
                   "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais "
                   "utilizam: 7 ou 8");
    }
  }
  EXPECT_EQ(device.Baud(), 9600);
  device.Baud(50);
  device.Baud(4000000);
  device.Data(5);
  EXPECT_EQ(device.Data(), 5);
  // A time-out of zero is raised to 1.
  device.TimeOut(0);
  EXPECT_EQ(device.TimeOut(), 1);
}

TEST(ConfiguracaoSerialTest, DeviceToStringDescreveASerial) {
  TTvxDevice device;
  EXPECT_EQ(device.DeviceToString(false),
            "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 "
            "SENDBYTESINTERVAL=0");
  // The short form is empty while every setting is at its default. Otherwise it keeps only the
  // line settings, without the bandwidth and send-pacing fields.
  EXPECT_EQ(device.DeviceToString(true), "");
  // The serial settings are described whatever the port type, and a one-and-a-half stop bit prints
  // as "1,5".
  device.Porta("TCP:127.0.0.1:9");  // the serial settings are described whatever the port
  device.Baud(4800);
  device.Data(7);
  device.Parity(TTvxSerialParity::pEven);
  device.Stop(TTvxSerialStop::s1eMeio);
  device.HandShake(TTvxHandShake::hsXON_XOFF);
  EXPECT_EQ(device.DeviceToString(false),
            "BAUD=4800 DATA=7 PARITY=E STOP=1,5 HANDSHAKE=XON/XOFF SOFTFLOW MAXBANDWIDTH=0 "
            "SENDBYTESCOUNT=0 SENDBYTESINTERVAL=0");
  EXPECT_EQ(device.DeviceToString(true),
            "BAUD=4800 DATA=7 PARITY=E STOP=1,5 HANDSHAKE=XON/XOFF SOFTFLOW");
  device.SetDefaultValues();
  EXPECT_EQ(device.DeviceToString(true), "");
}

// Each error is matched as a substring, so the system's text may carry more around it. An empty
// text and an unrecognised name fail the same way, before any opening is tried.
TEST(AberturaTest, ErrosDeAberturaTrazemAPortaOuOTextoDoSistema) {
  struct Caso {
    const char* porta;
    const char* erro;
  } casos[] = {
      {"", "Porta não definida"},
      {"balanca", "Porta não definida"},
      {"/dev/ttyTarvexNaoExiste", "Porta /dev/ttyTarvexNaoExiste não encontrada"},
      {"COM250", "Porta COM250 não encontrada"},
      {"TCP:127.0.0.1:1", "Connection refused"},
      {"/dev/null", "Erro ao abrir a porta /dev/null"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.porta);
    TTvxDevice device;
    device.Porta(caso.porta);
    try {
      device.Ativar();
      ADD_FAILURE() << "abriu";
    } catch (const ErroDispositivo& erro) {
      EXPECT_NE(std::string(erro.what()).find(caso.erro), std::string::npos) << erro.what();
    }
    EXPECT_FALSE(device.Ativo());
  }
}

TEST(AberturaTest, PortaNulaNaoEnviaNadaELeVazioNaHora) {
  TTvxDevice device;
  // Reading with no port set gives an empty string instead of an error.
  EXPECT_EQ(device.LeString(5000), "");  // no port set yet
  device.Porta("NULL");
  device.Ativar();
  device.EnviaString("qualquer coisa");
  auto inicio = Relogio::now();
  EXPECT_EQ(device.LeString(5000), "");
  EXPECT_EQ(device.LeString(5000, 3), "");
  // The null port answers at once despite the 5000 ms deadline, whether or not a byte count is
  // asked for.
  EXPECT_LT(MilissegundosDesde(inicio), 100);
}

TEST(AberturaTest, ArquivoRecebeOQueEEnviadoENuncaResponde) {
  teste::PastaTemporaria pasta;
  TTvxDevice device;
  device.Porta("FILE:" + (pasta / "saida").string());
  device.Ativar();
  device.EnviaString("AB");
  device.EnviaString("C");
  auto inicio = Relogio::now();
  // A file port never answers, and a read fails at once instead of waiting its 3000 ms.
  EXPECT_THROW(device.LeString(3000), ErroDispositivo);
  EXPECT_LT(MilissegundosDesde(inicio), 100);
  // Closed first, so the file holds both sends in order: "AB" and "C" make "ABC".
  device.Desativar();
  EXPECT_EQ(teste::LerArquivo(pasta / "saida"), "ABC");
}

TEST(AberturaTest, PortaNaoMudaComODispositivoAtivo) {
  PseudoTerminal linha;
  TTvxDevice device;
  device.Porta(linha.Escravo());
  device.Ativar();
  try {
    // The port cannot change while the device is active; the error leaves the old port in place.
    device.Porta("COM2");
    ADD_FAILURE();
  } catch (const ErroDispositivo& erro) {
    EXPECT_STREQ(erro.what(), "Não é possível mudar a Porta com o Dispositivo Ativo");
  }
  EXPECT_EQ(device.Porta(), linha.Escravo());
}

TEST(AberturaTest, PortaAbertaPorOutroDispositivoEstaEmUso) {
  PseudoTerminal linha;
  TTvxDevice primeiro, segundo;
  primeiro.Porta(linha.Escravo());
  segundo.Porta(linha.Escravo());
  primeiro.Ativar();
  // While the first device holds the line, a second opening fails. Once it is released, the same
  // device opens.
  EXPECT_THROW(segundo.Ativar(), ErroDispositivo);
  primeiro.Desativar();
  EXPECT_NO_THROW(segundo.Ativar());
}

class LeituraSerialTest : public testing::Test {
 protected:
  // Every test in this fixture starts with the device open on the slave.
  void SetUp() override {
    device_.Porta(linha_.Escravo());
    device_.Ativar();
  }
  PseudoTerminal linha_;
  TTvxDevice device_;
};

TEST_F(LeituraSerialTest, EnviaOsBytesComoSao) {
  // The length is given because of the NUL byte, which would otherwise end the literal. The master
  // may get the bytes in pieces, so they are accumulated.
  device_.EnviaString(std::string("\x05\r\n\x00\xff", 5));
  std::string recebido;
  ASSERT_TRUE(teste::EsperarAte([&] {
    recebido += linha_.Ler();
    return recebido.size() >= 5;
  }));
  EXPECT_EQ(recebido, std::string("\x05\r\n\x00\xff", 5));
}

TEST_F(LeituraSerialTest, QuantidadeDevolveExatamenteOsBytesPedidos) {
  linha_.Escrever("ABCDEF");
  // A count read returns exactly that many bytes and leaves the rest: "ABCDEF" gives "ABCD", then
  // "EF".
  EXPECT_EQ(device_.LeString(1000, 4), "ABCD");
  EXPECT_EQ(device_.LeString(1000, 2), "EF");
  auto inicio = Relogio::now();
  EXPECT_THROW(device_.LeString(100, 1), ErroDispositivo);
  // The lower bound of 90 ms, not 100, leaves room for timer slack.
  EXPECT_GE(MilissegundosDesde(inicio), 90);
}

TEST_F(LeituraSerialTest, TerminadorGuardaORestoParaALeituraSeguinte) {
  linha_.Escrever("L1\rL2\rL3");
  // The terminator is dropped from the result, and what follows it stays for the next read. "L3"
  // never gets one, so the third read times out.
  EXPECT_EQ(device_.LeString(1000, 0, "\r"), "L1");
  EXPECT_EQ(device_.LeString(1000, 0, "\r"), "L2");
  EXPECT_THROW(device_.LeString(100, 0, "\r"), ErroDispositivo);
}

TEST_F(LeituraSerialTest, SemFormaDevolveOQueChegouEEsgotaSemNada) {
  linha_.Escrever("XYZ");
  EXPECT_EQ(device_.LeString(1000), "XYZ");
  auto inicio = Relogio::now();
  // With no count and no terminator, the read returns whatever arrived. When nothing arrives it
  // fails after about its deadline, hence both bounds.
  EXPECT_THROW(device_.LeString(150), ErroDispositivo);
  EXPECT_GE(MilissegundosDesde(inicio), 140);
  EXPECT_LT(MilissegundosDesde(inicio), 1000);
}

TEST_F(LeituraSerialTest, LimparDescartaOsBytesGuardados) {
  linha_.Escrever("A\rB");
  EXPECT_EQ(device_.LeString(1000, 0, "\r"), "A");
  // "B" may reach the device after "A" is read, so the test waits until it is buffered before
  // purging.
  ASSERT_TRUE(teste::EsperarAte([&] { return device_.BytesParaLer() == 1; }, 2s));
  device_.Limpar();
  EXPECT_EQ(device_.BytesParaLer(), 0);
  linha_.Escrever("C");
  EXPECT_EQ(device_.LeString(1000), "C");
}

TEST_F(LeituraSerialTest, LinhaQueSomeEUmErroNaLeituraNaoUmaEspera) {
  linha_.Fechar();
  auto inicio = Relogio::now();
  // The missing peer ends the read within 1000 ms instead of its 3000 ms deadline.
  EXPECT_THROW(device_.LeString(3000), ErroDispositivo);
  EXPECT_LT(MilissegundosDesde(inicio), 1000);
}

// A scripted line whose pieces arrive 100 ms apart, never 150 ms without a byte: bytes that
// keep coming do not move the deadline, so a line slower than the time-out is a time-out.
TEST(LeituraRoteirizadaTest, TerminadorNaoAdiaOPrazoACadaChegada) {
  for (int limite : {150, 2000}) {
    SCOPED_TRACE(limite);
    auto roteiro = std::make_shared<Roteiro>();
    // The three pieces arrive about 300 ms after the request in all. No gap between bytes reaches
    // 150 ms, yet the 150 ms deadline still fails while 2000 ms gets "ABC".
    roteiro->Trocar({"?", {{"A", 100ms}, {"B", 100ms}, {"C\r", 100ms}}});
    TTvxDevice device;
    device.Porta("ROTEIRO");
    Roteirizar(device, roteiro);
    device.Ativar();
    device.EnviaString("?");
    if (limite < 300)
      EXPECT_THROW(device.LeString(limite, 0, "\r"), ErroTempoEsgotado);
    else
      EXPECT_EQ(device.LeString(limite, 0, "\r"), "ABC");
  }
}

// The reader is descheduled past its deadline while the answer arrives in time: every shape of
// read still takes it instead of timing out.
TEST(LeituraRoteirizadaTest, LeitorAtrasadoAlemDoPrazoAindaTomaOQueChegou) {
  struct Caso {
    const char* nome;
    int numBytes;
    std::string terminador;
    std::string esperado;
  };
  for (const Caso& caso : {Caso{"quantidade", 3, "", "ABC"}, Caso{"terminador", 0, "\r", "ABC"},
                           Caso{"o que chegar", 0, "", "ABC\r"}}) {
    SCOPED_TRACE(caso.nome);
    auto roteiro = std::make_shared<Roteiro>();
    roteiro->Trocar({"?", {{"ABC\r", 10ms}}});
    // The answer arrives after 10 ms, but the reader gets back only after 50 ms, past its 20 ms
    // deadline.
    roteiro->Atrasar(50ms);
    TTvxDevice device;
    device.Porta("ROTEIRO");
    Roteirizar(device, roteiro);
    device.Ativar();
    device.EnviaString("?");
    // A count of 3 gives "ABC", the terminator is dropped, and a plain read keeps the CR.
    EXPECT_EQ(device.LeString(20, caso.numBytes, caso.terminador), caso.esperado);
  }
}

TEST(LeituraTcpTest, PeerQueFechaDuranteALeituraEUmErroImediato) {
  PeerTcp peer;
  TTvxDevice device;
  device.Porta(peer.Porta());
  device.Ativar();
  peer.Aceitar();
  peer.Escrever("123");
  EXPECT_EQ(device.LeString(1000), "123");
  std::thread fecha([&] {
    std::this_thread::sleep_for(150ms);
    peer.Fechar(false);
  });
  auto inicio = Relogio::now();
  // The peer closes after 150 ms; failing within 2000 ms shows the read did not wait out its 5000
  // ms.
  EXPECT_THROW(device.LeString(5000), ErroDispositivo);
  EXPECT_LT(MilissegundosDesde(inicio), 2000);
  fecha.join();
  EXPECT_THROW(device.EnviaString("x"), ErroDispositivo);
}

TEST(LeituraTcpTest, EnvioParaPeerReiniciadoFalhaSemDerrubarOProcesso) {
  PeerTcp peer;
  TTvxDevice device;
  device.Porta(peer.Porta());
  device.Ativar();
  peer.Aceitar();
  peer.Fechar(true);
  std::this_thread::sleep_for(50ms);
  // After a reset, the first send can still be taken by the local stack, so two sends share one
  // expectation and either may throw.
  EXPECT_THROW(
      {
        device.EnviaString("primeiro");
        device.EnviaString("segundo");
      },
      ErroDispositivo);
  EXPECT_THROW(device.LeString(100), ErroDispositivo);
}

// Every shape of read, and a whole weight read through the component, ends as a failure once
// the answer passes the bound, with the line purged: memory stays where it was.
TEST(LeituraTcpTest, BalancaQueInundaFalhaALeituraSemCrescerAMemoria) {
  // The first call only resets the high-water mark; the second gives the baseline.
  PicoDeMemoriaKb();
  const long antes = PicoDeMemoriaKb();
  {
    PeerTcp peer;
    TTvxDevice device;
    device.Porta(peer.Porta());
    device.Ativar();
    Inundacao inundacao(peer);
    for (int i = 0; i < 3; ++i) {
      // The flood is all '5' bytes, so no terminator ever comes and the read fails at the bound.
      EXPECT_THROW(device.LeString(1000, 0, "\x03"), ErroDispositivo) << "a terminator never sent";
      // The flood may pause between two blocks: the read then ends with what was there.
      try {
        EXPECT_LE(device.LeString(1000).size(), 8192u);
      } catch (const ErroDispositivo& erro) {
        EXPECT_NE(std::string(erro.what()).find("mais de 8192 bytes"), std::string::npos)
            << erro.what();
      }
      // A count read takes its 200 bytes from the flood and ends.
      EXPECT_EQ(device.LeString(1000, 200).size(), 200u);
    }
    // A predicate that never accepts makes the wait return false within its time.
    EXPECT_FALSE(device.AguardarResposta(1000ms, [](std::string_view) { return false; }));
    device.Desativar();
  }
  {
    PeerTcp peer;
    TTvxBAL bal;
    // Five lines ended by CR, read as soon as they are whole: the flood never ends one.
    bal.Modelo(TTvxBALModelo::balToledo2180);
    // The flood has no CR, so each read ends with kSemLeitura.
    bal.LeituraRapida(true);
    bal.Porta(peer.Porta());
    bal.Ativo(true);
    Inundacao inundacao(peer);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bal.LePeso(1000), kSemLeitura);
    bal.Ativo(false);
  }
  // The growth in peak memory must stay under 32 MiB (32 * 1024 KiB) while up to 256 MiB is
  // offered.
  EXPECT_LT(PicoDeMemoriaKb() - antes, 32 * 1024) << "KiB held at the peak, beyond the start";
}

TEST(BuscaDePortasTest, ListaOsDispositivosQueAbremEmOrdemESemOsOcupados) {
  namespace fs = std::filesystem;
  teste::PastaTemporaria pasta;
  PseudoTerminal ttyS0, ttyUSB0, ttyS1;
  // A node counts only with a device folder under sys and an entry in dev. ttyS3 has no device,
  // ttyUSB1 no entry, and ttyACM70 is past the limit.
  fs::create_directories(pasta / "sys/ttyS0/device");
  fs::create_directories(pasta / "sys/ttyS1/device");
  fs::create_directories(pasta / "sys/ttyS3");  // no device behind it
  fs::create_directories(pasta / "sys/ttyUSB0/device");
  fs::create_directories(pasta / "sys/ttyUSB1/device");   // no node in dev
  fs::create_directories(pasta / "sys/ttyACM70/device");  // beyond the last port
  fs::create_directories(pasta / "dev");
  fs::create_symlink(ttyS0.Escravo(), pasta / "dev/ttyS0");
  fs::create_symlink(ttyS1.Escravo(), pasta / "dev/ttyS1");
  fs::create_symlink(ttyUSB0.Escravo(), pasta / "dev/ttyUSB0");
  fs::create_symlink(ttyUSB0.Escravo(), pasta / "dev/ttyACM70");
  std::string sys = (pasta / "sys").string(), dev = (pasta / "dev").string();

  EXPECT_EQ(ListarPortasSeriais(sys, dev, 64),
            (std::vector<std::string>{dev + "/ttyS0", dev + "/ttyS1", dev + "/ttyUSB0"}));
  // The limit applies to the number after each name, so 1 drops ttyS1 and keeps ttyUSB0.
  EXPECT_EQ(ListarPortasSeriais(sys, dev, 1),
            (std::vector<std::string>{dev + "/ttyS0", dev + "/ttyUSB0"}));

  TTvxDevice ocupante;
  ocupante.Porta(ttyS1.Escravo());
  ocupante.Ativar();
  // A port another device holds open is left out of the list.
  EXPECT_EQ(ListarPortasSeriais(sys, dev, 64),
            (std::vector<std::string>{dev + "/ttyS0", dev + "/ttyUSB0"}));
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// A pseudo-terminal keeps itself at 8 data bits without parity: 7 bits or a parity open it,
// and open it again, instead of failing every reopen with "Invalid argument".
TEST(PseudoTerminalTest, ConfiguracaoQueOPtyNaoGuardaNaoImpedeReabrir) {
  struct Caso {
    int data;
    TTvxSerialParity paridade;
  };
  // Each case asks for a setting the pseudo-terminal does not keep: 7 bits, a parity, or both.
  for (const Caso& caso : {Caso{7, TTvxSerialParity::pNone}, Caso{8, TTvxSerialParity::pEven},
                           Caso{7, TTvxSerialParity::pOdd}}) {
    SCOPED_TRACE(caso.data);
    PseudoTerminal linha;
    TTvxDevice device;
    device.Porta(linha.Escravo());
    device.Data(caso.data);
    device.Parity(caso.paridade);
    for (int vez = 0; vez < 3; ++vez) {
      ASSERT_NO_THROW(device.Ativar()) << "abertura " << vez + 1;
      // The warning is taken once: it is present on the first opening of a device and empty on
      // later ones.
      const std::string aviso = device.TomarAvisoDeAbertura();
      if (vez == 0) {
        EXPECT_NE(aviso.find("mantém DATA=8 PARITY=N"), std::string::npos) << aviso;
      } else {
        EXPECT_EQ(aviso, "") << "said once";
      }
      device.Desativar();
    }
  }
  // What a pseudo-terminal keeps is no warning.
  PseudoTerminal linha;
  TTvxDevice device;
  device.Porta(linha.Escravo());
  // The default of 8 bits and no parity is what the line keeps, so no warning comes.
  device.Ativar();
  EXPECT_EQ(device.TomarAvisoDeAbertura(), "");
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// A resolver that hangs until the test lets it go.
std::mutex mutexResolvedor;
// Shared with the hanging resolver: the flag releases it, under the mutex, through the condition
// variable.
std::condition_variable sinalResolvedor;
bool resolvedorSolto = false;

int ResolvedorQueTrava(const char*, const char*, const addrinfo*, addrinfo**) {
  std::unique_lock trava(mutexResolvedor);
  sinalResolvedor.wait(trava, [] { return resolvedorSolto; });
  // Once released, it reports the name as not found. By then the test has its answer, so this
  // result goes nowhere.
  return EAI_NONAME;
}

// The name of a TCP port is looked up for at most the device's time-out: a resolver that hangs
// makes the opening fail with a clear error instead of holding the scale (and whoever waits for
// it) for as long as the resolver likes.
TEST(ResolucaoDeNomesTest, NomeQueNaoResolveFalhaNoPrazoDoDispositivo) {
  // The lookup is replaced for this test and set back with nullptr before any assertion can end
  // it.
  DefinirResolucaoDeNomes(ResolvedorQueTrava);
  TTvxDevice device;
  device.Porta("TCP:balanca.invalid:9100");
  device.TimeOut(1);
  auto abertura = std::async(std::launch::async, [&] {
    try {
      device.Ativar();
    } catch (const ErroDispositivo& erro) {
      return std::string(erro.what());
    }
    return std::string("abriu");
  });
  // 30 s only bounds the test; the opening itself should give up after the device's 1 s time-out.
  const bool terminou = abertura.wait_for(30s) == std::future_status::ready;
  {
    // The resolver is released before the assertion, so its thread ends even if the opening was
    // still waiting.
    std::lock_guard trava(mutexResolvedor);
    resolvedorSolto = true;
  }
  sinalResolvedor.notify_all();
  DefinirResolucaoDeNomes(nullptr);
  ASSERT_TRUE(terminou) << "the opening waited for the resolver";
  EXPECT_EQ(abertura.get(),
            "Erro ao abrir a porta TCP:balanca.invalid:9100: o nome balanca.invalid não foi "
            "resolvido a tempo");
}

// A task that ends in time gives its result; one given up hands what it returns later to its
// disposal, so a lookup that ends after its caller left still frees what it found.
TEST(TarefaNoPrazoTest, ResultadoNoPrazoOuEntregueAoDescarteQuandoChega) {
  // A task that ends in time returns its value, and the disposal must never run.
  EXPECT_EQ(ExecutarNoPrazo<int>([] { return 7; }, [](int&) { ADD_FAILURE(); }, 30s), 7);

  std::promise<void> solta;
  // The disposal gets a shared_ptr to the promise, so the promise outlives the call that gave up
  // on the task.
  auto descartado = std::make_shared<std::promise<int>>();
  auto chegou = descartado->get_future();
  const auto resultado = ExecutarNoPrazo<int>(
      [sinal = solta.get_future().share()] {
        sinal.wait();
        return 8;
      },
      [descartado](int& valor) { descartado->set_value(valor); }, 10ms);
  // The 10 ms deadline passes while the task is blocked, so no value comes back.
  EXPECT_FALSE(resultado);
  solta.set_value();
  // Once released, the task's 8 reaches the disposal instead of being lost.
  ASSERT_EQ(chegou.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(chegou.get(), 8);
}

}  // namespace
}  // namespace tarvex
