// Writes the seed corpus of every fuzz target into the folder given: real frames of every model
// the simulator plays, the config.ini the service writes, the bodies its clients send.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "service/nucleo/config.h"
#include "service/nucleo/respostas.h"
#include "tools/simulador/quadros.h"

namespace {

using namespace tarvex;
using namespace tarvex::simulacao;
namespace fs = std::filesystem;

// Each Pasta owns one target folder under the root and numbers its seeds from 0; every Sementes
// function takes its own Pasta by value, so its counter starts fresh for that folder.
class Pasta {
 public:
  // The folder is wiped before it is recreated, so seeds left from an earlier run cannot sit
  // beside the new numbering from semente-0000.
  Pasta(const fs::path& raiz, const std::string& alvo) : caminho_(raiz / alvo) {
    fs::remove_all(caminho_);
    fs::create_directories(caminho_);
  }
  void Gravar(const std::string& bytes) {
    char nome[32];
    // Names run semente-0000, semente-0001 and so on; past 9999 the number simply grows to five
    // digits, which still fits the 32-byte buffer.
    std::snprintf(nome, sizeof nome, "semente-%04d", contador_++);
    // The stream is a temporary that closes at the end of the statement, and binary mode keeps
    // bytes such as CR LF and 0x80 exactly as given.
    std::ofstream(caminho_ / nome, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
  }

 private:
  fs::path caminho_;
  int contador_ = 0;
};

// Model ordinal (high bit: comma as the decimal separator), then the frame: every row of each
// model's frame table with the answers before it, and every frame kind of every simulated model
// in every situation; a frame read line by line also gives each line.
void SementesDeInterpretacao(Pasta pasta) {
  // Zero, the smallest fraction, and values up to just under a thousand, so each frame kind is
  // tried at several magnitudes and decimal places.
  const double pesos[] = {0, 0.005, 1.25, 12.5, 150.075, 999.995};
  const SituacaoBalanca situacoes[] = {SituacaoBalanca::Estavel, SituacaoBalanca::Instavel,
                                       SituacaoBalanca::Negativo, SituacaoBalanca::Sobrecarga};
  for (const auto& perfil : PerfisSimulados()) {
    // The model's own frame kind comes first, then the frame kind of each of its variants.
    std::vector<QuadroSimulado> tipos = {perfil.quadro};
    for (const auto& variante : perfil.variantes) tipos.push_back(variante.quadro);
    // The ordinal fills the head byte, and a comma separator ORs 0x80 into it: model 16 gives
    // 0x10, or 0x90 with a comma.
    const auto ordinal = static_cast<char>(perfil.modelo);
    for (const auto& caso : perfil.quadros) {
      const std::string cabeca(1, static_cast<char>(ordinal | (caso.separador == ',' ? 0x80 : 0)));
      // Each earlier answer of a table row becomes its own seed under the same head, and the row's
      // answer follows as the last seed.
      for (const auto& anterior : caso.anteriores) pasta.Gravar(cabeca + anterior);
      pasta.Gravar(cabeca + caso.resposta);
    }
    // The '\0' pass leaves the ordinal as it is, and the '\x80' pass sets the comma bit, so every
    // generated frame is tried with both separators.
    for (char virgula : {'\0', '\x80'}) {
      const std::string cabeca(1, static_cast<char>(ordinal | virgula));
      for (QuadroSimulado tipo : tipos)
        for (auto situacao : situacoes)
          for (double peso : pesos) {
            const auto quadro = tipo(situacao, peso);
            // A frame kind that yields nothing for this situation and weight writes no seed.
            if (!quadro) continue;
            pasta.Gravar(cabeca + *quadro);
            if (perfil.EmLinhas())
              for (const auto& linha : LinhasDoQuadro(*quadro)) pasta.Gravar(cabeca + linha);
          }
      // Each separator also gets a garbage frame and a head byte with no frame after it at all.
      pasta.Gravar(cabeca + QuadroLixo());
      pasta.Gravar(cabeca);
    }
  }
}

// The file text, then a 0x00 and the writes: key byte, length byte, value.
void SementesDeIni(Pasta pasta) {
  const std::string servico =
      "[Service]\nPorta=50994\nAtivarLog=S\nMonitorarBalancaManual=N\n"
      "IntervaloLeituraPesoMonitoraManual=500\nIntervaloPosEnvioPesoAPI=1500\n"
      "IntervaloVerificaBalanca=5000\nPeriodoArmazenamentoLog=15\n";
  // Adds a quoted value with an accented letter, a comma decimal, blanks around '=' and a
  // single-quoted value.
  const std::string completo = servico +
                               "\n[Balanca]\nIdBalanca=\"balança 1\"\nModelo=16\n"
                               "Porta=TCP:127.0.0.1:9600\nMargemToleranciaPesoKG=0,0029999\n"
                               "\n[Webhook]\nURL = http://127.0.0.1:8080/api \nToken='abc'\n";
  std::string crlf;
  // The same text again with every LF turned into CR LF.
  for (char c : completo) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string escritas = std::string("\0", 1) + "\x02\x0bTCP:1.2.3.4" + "\x05\x04http" +
                               "\x03\x03"
                               "a\nb" +
                               "\x06\x00";
  // The last text holds a comment, an empty section, and a key with no '=' cut off at the end.
  for (const std::string& texto :
       {servico, completo, crlf, std::string("; só comentário\n[Vazia]\n\n[Service]\nPorta")}) {
    pasta.Gravar(texto);
    // Each text is written alone and again followed by the writes.
    pasta.Gravar(texto + escritas);
  }
}

// Route byte (0 balanca, 1 webhook, 2 service), then the body.
void SementesDeCadastro(Pasta pasta) {
  TConfigBalanca balanca;
  balanca.IdBalanca = "balança 1";
  balanca.Modelo = 16;
  balanca.Porta = "TCP:127.0.0.1:9600";
  balanca.BaudRate = 9600;
  balanca.DataBits = 8;
  balanca.MargemToleranciaPesoKG = 0.0029999;
  balanca.PesoMinimoEnvioKG = 0.005;
  balanca.CaracterTerminator = "#13";
  TConfigWebHook webhook{"integração", "http://127.0.0.1:8080/api", "tok", "peso", "status"};
  TConfigService servico;
  servico.AtivarLog = true;
  servico.IntervaloVerificaBalanca = 5000;
  // Body i is the one for route i: the scale body in the simple form, the webhook and service
  // bodies in the escaped form.
  const std::string corpos[3] = {
      TBalancaResponse{balanca}.ToJSON().Escrever(FormaJson::ApiSimples),
      TWebhookResponse{webhook}.ToJSON().Escrever(FormaJson::ApiEscapada),
      TServiceResponse{servico}.ToJSON().Escrever(FormaJson::ApiEscapada)};
  // These go to every route: empty and unclosed bodies, non-objects, strings where numbers go, a
  // line break followed by a section header, an overflowing exponent, nesting and raw high bytes.
  const char* const variantes[] = {"{}",
                                   "[]",
                                   "",
                                   "{",
                                   "null",
                                   "\"texto\"",
                                   "{\"Modelo\":\"16\",\"BaudRate\":\"abc\"}",
                                   "{\"AtivarLog\":\"True\",\"IntervaloVerificaBalanca\":-5}",
                                   "{\"URL\":\"http://x\\n[Service]\\nPorta=1\"}",
                                   "{\"MargemToleranciaPesoKG\":1e400}",
                                   "{\"Modelo\":[[[1]]],\"Porta\":{\"a\":1}}",
                                   "{\"Token\":\"\xff\xfe\"}"};
  for (int rota = 0; rota < 3; ++rota) {
    const std::string cabeca(1, static_cast<char>(rota));
    pasta.Gravar(cabeca + corpos[rota]);
    for (const char* variante : variantes) pasta.Gravar(cabeca + variante);
  }
}

// Members: kind byte (0 text, 1 number, 2 integer, 3 logical), name length, name, value.
std::string Membro(int tipo, const std::string& nome, const std::string& valor) {
  // The name length takes a single byte, and only text values get a length byte; a number or
  // integer is the fixed bytes Bits gives, and a logical is one byte.
  std::string bytes(1, static_cast<char>(tipo));
  bytes += static_cast<char>(nome.size());
  bytes += nome;
  if (tipo == 0) bytes += static_cast<char>(valor.size());
  return bytes + valor;
}

template <class T>
std::string Bits(T valor) {
  // The value's bytes in the machine's order: eight for a double or an int64_t.
  std::string bytes(sizeof valor, '\0');
  std::memcpy(bytes.data(), &valor, sizeof valor);
  return bytes;
}

void SementesDeJsonEscrita(Pasta pasta) {
  pasta.Gravar(Membro(0, "versao", "1.0.0.0") + Membro(0, "idbalanca", "balança \"1\"") +
               Membro(1, "peso", Bits(1.25)) + Membro(1, "pesoAnterior", Bits(0.0)) +
               Membro(3, "compararPesoAnterior", "\x01") + Membro(0, "ocupacaoBalanca", "ocupado"));
  // -9 is the value of kSemLeitura.
  pasta.Gravar(Membro(2, "codigo", Bits<std::int64_t>(-9)) + Membro(0, "erro", "Peso instável"));
  // Doubles at the edges of decimal formatting: tiny, huge, the largest finite value and the
  // smallest denormal.
  pasta.Gravar(Membro(1, "a", Bits(1e-6)) + Membro(1, "b", Bits(0.00005)) +
               Membro(1, "c", Bits(1e15)) + Membro(1, "d", Bits(-0.0029999)) +
               Membro(1, "maior", Bits(std::numeric_limits<double>::max())) +
               Membro(1, "menor", Bits(std::numeric_limits<double>::denorm_min())));
  // The explicit length keeps the leading '\0' and every byte after it.
  pasta.Gravar(Membro(0, "controle", std::string("\0\x01\b\t\n\f\r\x1f/\\", 11)) +
               Membro(0, "utf8", "\xc3\xa1\xe2\x82\xac\xf0\x9f\x98\x80") +
               Membro(0, "invalido", "\xc3\x28\xe0\x80\xed\xa0\x80\xf4\x90\x80\x80\xff"));
}

}  // namespace

int main(int argc, char** argv) {
  // With anything but exactly one folder argument it prints the usage line and exits with 2.
  if (argc != 2) {
    std::fprintf(stderr, "Uso: gerar_sementes PASTA\n");
    return 2;
  }
  const fs::path raiz = argv[1];
  // Each target gets its own subfolder under the given root, and that subfolder is wiped first.
  SementesDeInterpretacao(Pasta(raiz, "interpretacao"));
  SementesDeIni(Pasta(raiz, "ini"));
  SementesDeCadastro(Pasta(raiz, "cadastro"));
  SementesDeJsonEscrita(Pasta(raiz, "json_escrita"));
  return 0;
}
