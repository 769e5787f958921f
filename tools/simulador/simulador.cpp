/*
 * Runs one simulated scale on a line of connections. Bytes from a connection are split into
 * messages, and each one queues a timed answer in pendentes_. When an answer falls due,
 * ResponderVencidas builds its frame, and Despachar writes it at once or cuts it into timed pieces
 * in pedacos_. Lines typed on standard input go through Executar(linha) and change the state
 * frames are built from: weight, situation, table row, silence or garbage. The main loop sleeps
 * until the nearest answer, piece or continuous frame, then sends whatever is due.
 */
#include "tools/simulador/simulador.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/conversoes.h"

namespace tarvex::simulacao {
namespace {

void Responder(const std::string& linha) {
  // Flushed on every line, so a program reading the simulator through a pipe sees each reply at
  // once.
  std::fputs((linha + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// "\r", "\n", "\\" and "\xNN" stand for their bytes, so a command line can carry any frame.
std::string DecodificarBytes(const std::string& texto) {
  std::string bytes;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // A backslash that ends the text is kept as a plain backslash.
    if (texto[i] != '\\' || i + 1 == texto.size()) {
      bytes += texto[i];
      continue;
    }
    char c = texto[++i];
    if (c == 'r') {
      bytes += '\r';
    } else if (c == 'n') {
      bytes += '\n';
    } else if (c == 'x' && i + 2 < texto.size()) {
      bytes += static_cast<char>(std::strtol(texto.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

}  // namespace

// A row of the table as the scale sends it: as it stands, or, for a model read in lines, the
// row as every line of the answer.
std::string Simulador::QuadroDaTabela(const CasoDeQuadro& caso) const {
  // Each copy of the row ends in CR; with 3 lines and row "X" the frame is "X\rX\rX\r".
  if (!perfil_.EmLinhas()) return caso.resposta;
  std::string quadro;
  for (int i = 0; i < RegistroDoModelo(perfil_.modelo).leitura.linhas; ++i)
    quadro += caso.resposta + '\r';
  return quadro;
}

namespace {

std::optional<int> LerMilissegundos(const std::string& texto) {
  auto valor = LerInteiro(Aparar(texto));
  // Zero is accepted, which for "continuo" means answers only.
  if (!valor || *valor < 0) return std::nullopt;
  return *valor;
}

}  // namespace

namespace {

// Read in binary so CR and other bytes stay as logged; an unreadable file throws out of the
// constructor.
Reprodutor LerReproducao(const std::string& arquivo, bool emLinhas) {
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) throw std::runtime_error("não foi possível ler " + arquivo);
  std::ostringstream texto;
  texto << entrada.rdbuf();
  return Reprodutor(LerLogDeTrafego(
      texto.str(),
      [&](const std::string& aviso) {
        std::fprintf(stderr, "SimuladorBalanca: %s: %s\n", arquivo.c_str(), aviso.c_str());
      },
      emLinhas));
}

}  // namespace

Simulador::Simulador(const PerfilSimulado& perfil, const OpcoesSimulador& opcoes)
    : perfil_(perfil), quadro_(perfil.quadro), opcoes_(opcoes) {
  if (!opcoes_.reproduzir.empty())
    reprodutor_ = LerReproducao(opcoes_.reproduzir, perfil_.EmLinhas());
  // A model with no request receives nothing to answer, so without a period it would only send on
  // "enviar" or "bruto"; 200 ms is the default then.
  if (opcoes_.continuoMs == 0 && perfil_.Requisicao().empty()) opcoes_.continuoMs = 200;
  // Opened last, once the options above are settled.
  AbrirLinha();
}

void Simulador::ReceberRequisicoes(int conexao, const std::string& bytes) {
  const std::string pedido(perfil_.Requisicao());
  const Capacidades& capacidades = RegistroDoModelo(perfil_.modelo).capacidades;
  // Such models ignore incoming bytes entirely, so nothing is buffered for them.
  if (pedido.empty()) return;
  // Kept per connection across reads, so a request split over two reads is completed by the next
  // one.
  std::string& buffer = conexoes_[conexao];
  buffer += bytes;
  for (const MensagemRecebida& mensagem : SepararMensagens(buffer, pedido, capacidades)) {
    ++requisicoes_;
    // Any queued answer counts, for any connection and any message type; with sobreposicaoFatal
    // the main loop stops and Executar() returns kSaidaSobreposicao.
    if (!pendentes_.empty()) {
      ++sobreposicoes_;
      std::fputs("SOBREPOSICAO: pedido recebido antes da resposta ao anterior\n", stderr);
      if (opcoes_.sobreposicaoFatal) {
        encerrar_ = true;
        codigoSaida_ = kSaidaSobreposicao;
      }
    }
    if (mensagem.tipo != MensagemRecebida::Tipo::Pedido) {
      ReceberDoOperador(conexao, mensagem);
    } else if (reprodutor_) {
      // What the log recorded, or nothing where the scale was silent.
      const auto gravada = reprodutor_->Responder(mensagem.bytes);
      // An absent or empty recorded answer queues nothing.
      if (gravada && !gravada->empty() && !silencio_)
        pendentes_.push_back(
            {Relogio::now() + std::chrono::milliseconds(opcoes_.atrasoMs), conexao, *gravada});
    } else if (!silencio_)
      pendentes_.push_back({Relogio::now() + std::chrono::milliseconds(opcoes_.atrasoMs), conexao});
  }
}

void Simulador::ReceberDoOperador(int conexao, const MensagemRecebida& mensagem) {
  std::string resposta;
  // Commands are only printed. A price gets ACK unless refused, and any other type gets NAK. In
  // silence nothing is queued, but the message is still printed, with an empty answer.
  if (mensagem.tipo != MensagemRecebida::Tipo::Comando && !silencio_) {
    const bool aceito = mensagem.tipo == MensagemRecebida::Tipo::Preco && !recusarPreco_;
    resposta = std::string(1, aceito ? ACK : NAK);
    pendentes_.push_back(
        {Relogio::now() + std::chrono::milliseconds(opcoes_.atrasoMs), conexao, resposta});
  }
  Responder(LinhaDoRecebido(mensagem, resposta));
}

void Simulador::FecharTodas(bool derrubar) {
  std::vector<int> abertas;
  // Keys are copied first, because closing erases from conexoes_ and, for a pseudo-terminal,
  // inserts the new one.
  for (const auto& [conexao, _] : conexoes_) abertas.push_back(conexao);
  for (int conexao : abertas) FecharConexao(conexao, derrubar);
}

void Simulador::EnviarParaTodas(const std::string& bytes) {
  std::vector<int> abertas;
  // Copied first, since a failed send can close and erase the connection.
  for (const auto& [conexao, _] : conexoes_) abertas.push_back(conexao);
  for (int conexao : abertas) EnviarPara(conexao, bytes);
}

void Simulador::Despachar(int conexao, const std::string& quadro) {
  // No pieces and no line rate: the whole frame goes out now.
  if (perfil_.pedaco <= 0 && opcoes_.baud <= 0) {
    EnviarPara(conexao, quadro);
    return;
  }
  // On a paced line every byte is a piece of its own and is whole one byte time after the last.
  const bool linha = opcoes_.baud > 0;
  // A byte is 10 bits, so one byte takes 10,000,000 / baud microseconds; at 9600 that is 1041 µs.
  const auto intervalo = linha ? std::chrono::duration_cast<Relogio::duration>(
                                     std::chrono::microseconds(10'000'000LL / opcoes_.baud))
                               : std::chrono::duration_cast<Relogio::duration>(
                                     std::chrono::milliseconds(kIntervaloPedacosMs));
  // Unpaced pieces start now, while the first byte of a paced line is complete one byte time
  // later.
  auto quando = Relogio::now() + (linha ? intervalo : Relogio::duration::zero());
  // New pieces go after every piece already waiting, on any connection, so frames never interleave
  // and the queue stays ordered by time.
  if (!pedacos_.empty()) quando = std::max(quando, pedacos_.back().quando + intervalo);
  // With pedaco 4, a 10-byte frame becomes pieces of 4, 4 and 2 bytes, one interval apart.
  const auto tamanho = static_cast<std::size_t>(linha ? 1 : perfil_.pedaco);
  for (std::size_t i = 0; i < quadro.size(); i += tamanho, quando += intervalo)
    pedacos_.push_back({quando, conexao, quadro.substr(i, tamanho)});
  // Sends whatever is already due, such as the first unpaced piece.
  EnviarPedacosVencidos();
}

void Simulador::DespacharParaTodas(const std::string& quadro) {
  std::vector<int> abertas;
  for (const auto& [conexao, _] : conexoes_) abertas.push_back(conexao);
  for (int conexao : abertas) Despachar(conexao, quadro);
}

void Simulador::EnviarPedacosVencidos() {
  const auto agora = Relogio::now();
  // The queue is ordered by time, so the first piece not yet due ends the loop.
  while (!pedacos_.empty() && pedacos_.front().quando <= agora) {
    Pedaco pedaco = std::move(pedacos_.front());
    pedacos_.pop_front();
    // Pieces of a connection closed meanwhile are dropped.
    if (conexoes_.count(pedaco.conexao)) EnviarPara(pedaco.conexao, pedaco.bytes);
  }
}

std::string Simulador::QuadroAtual() const {
  // Garbage wins over a table row, and a table row over the built frame; a builder with no frame
  // gives an empty string, which callers do not send.
  if (lixo_) return QuadroLixo();
  if (fixo_) return *fixo_;
  return quadro_(situacao_, opcoes_.peso).value_or(std::string());
}

std::string Simulador::QuadroParaEnviar() {
  // A scale that transmits by itself sends what the log recorded, in turn.
  if (reprodutor_) return reprodutor_->Responder("").value_or("");
  std::string quadro = QuadroAtual();
  // The count drops after the frame is built: with "instavel 3", frames 1 to 3 are unstable and
  // the 4th is stable.
  if (instaveisAteAssentar_ > 0 && --instaveisAteAssentar_ == 0)
    situacao_ = SituacaoBalanca::Estavel;
  return quadro;
}

void Simulador::ResponderVencidas() {
  auto agora = Relogio::now();
  while (!pendentes_.empty() && pendentes_.front().quando <= agora) {
    // Copied before pop_front, which would leave a reference dangling.
    int conexao = pendentes_.front().conexao;
    std::string fixa = pendentes_.front().fixa;
    pendentes_.pop_front();
    // Silence turned on, or the connection closed, after queuing drops the answer.
    if (silencio_ || !conexoes_.count(conexao)) continue;
    std::string quadro = fixa.empty() ? QuadroParaEnviar() : fixa;
    if (!quadro.empty()) Despachar(conexao, quadro);
  }
  EnviarPedacosVencidos();
  if (opcoes_.continuoMs > 0 && agora >= proximoContinuo_) {
    if (!silencio_) {
      std::string quadro = QuadroParaEnviar();
      if (!quadro.empty()) DespacharParaTodas(quadro);
    }
    // Scheduled from now, not from the missed deadline, so a late wake shifts the period instead
    // of sending a burst.
    proximoContinuo_ = agora + std::chrono::milliseconds(opcoes_.continuoMs);
  }
}

long long Simulador::EsperaUs() const {
  std::optional<Relogio::time_point> proximo;
  if (!pendentes_.empty()) proximo = pendentes_.front().quando;
  if (!pedacos_.empty() && (!proximo || pedacos_.front().quando < *proximo))
    proximo = pedacos_.front().quando;
  if (opcoes_.continuoMs > 0 && (!proximo || proximoContinuo_ < *proximo))
    proximo = proximoContinuo_;
  if (!proximo) return -1;
  auto falta =
      std::chrono::duration_cast<std::chrono::microseconds>(*proximo - Relogio::now()).count();
  // A deadline already past gives 0, so the wait returns at once.
  return falta < 0 ? 0 : falta;
}

std::string Simulador::Executar(const std::string& linha) {
  std::string texto = Aparar(linha);
  std::size_t espaco = texto.find(' ');
  std::string comando = texto.substr(0, espaco);
  // The command is the first word and the argument is the rest, trimmed.
  std::string argumento = espaco == std::string::npos ? "" : Aparar(texto.substr(espaco + 1));
  // Setting a situation also clears the unstable count, silence, garbage and any table row.
  auto situacao = [&](SituacaoBalanca s) {
    situacao_ = s;
    instaveisAteAssentar_ = 0;
    silencio_ = lixo_ = false;
    fixo_.reset();
    return "OK " + comando;
  };
  if (comando == "peso") {
    auto peso = LerPesoDigitado(argumento);
    if (!peso) return "ERRO peso inválido: " + argumento;
    opcoes_.peso = *peso;
    return "OK peso";
  }
  if (comando == "tara") {
    auto tara = LerPesoDigitado(argumento);
    if (!tara) return "ERRO tara inválida: " + argumento;
    DefinirTaraSimulada(*tara);
    return "OK tara";
  }
  if (comando == "estavel") return situacao(SituacaoBalanca::Estavel);
  if (comando == "instavel") {
    if (argumento.empty()) return situacao(SituacaoBalanca::Instavel);
    auto quadros = LerInteiro(argumento);
    if (!quadros || *quadros < 1) return "ERRO número de quadros inválido: " + argumento;
    situacao(SituacaoBalanca::Instavel);
    instaveisAteAssentar_ = *quadros;
    return "OK instavel " + argumento;
  }
  if (comando == "negativo") return situacao(SituacaoBalanca::Negativo);
  if (comando == "sobrecarga") return situacao(SituacaoBalanca::Sobrecarga);
  if (comando == "silencio") {
    silencio_ = true;
    // Queued answers and pieces are dropped, and continuous frames stop until a situation, "lixo"
    // or "tabela" command ends the silence.
    pendentes_.clear();
    pedacos_.clear();
    return "OK silencio";
  }
  if (comando == "lixo") {
    lixo_ = true;
    silencio_ = false;
    return "OK lixo";
  }
  if (comando == "enviar") {
    // Uses QuadroAtual, so it neither counts against "instavel N" nor reads from playback.
    DespacharParaTodas(QuadroAtual());
    return "OK enviar";
  }
  if (comando == "tabela") {
    auto numero = LerInteiro(argumento);
    // Table rows are numbered from 1.
    if (!numero || *numero < 1 || *numero > static_cast<int>(perfil_.quadros.size()))
      return "ERRO linha da tabela inexistente: " + argumento;
    const CasoDeQuadro& caso = perfil_.quadros[static_cast<std::size_t>(*numero - 1)];
    fixo_ = QuadroDaTabela(caso);
    silencio_ = lixo_ = false;
    return "OK tabela " + std::string(caso.legenda);
  }
  if (comando == "protocolo") {
    const VarianteQuadro* variante = VarianteDe(perfil_, argumento);
    if (!variante) return "ERRO protocolo desconhecido: " + argumento;
    quadro_ = variante->quadro;
    return "OK protocolo";
  }
  if (comando == "preco") {
    if (argumento != "aceitar" && argumento != "recusar")
      return "ERRO use preco aceitar ou preco recusar: " + argumento;
    recusarPreco_ = argumento == "recusar";
    return "OK preco " + argumento;
  }
  if (comando == "bruto") {
    // Raw bytes skip pacing and are sent even in silence.
    EnviarParaTodas(DecodificarBytes(argumento));
    return "OK bruto";
  }
  if (comando == "continuo" || comando == "atraso") {
    auto ms = LerMilissegundos(argumento);
    if (!ms) return "ERRO milissegundos inválidos: " + argumento;
    (comando == "continuo" ? opcoes_.continuoMs : opcoes_.atrasoMs) = *ms;
    // Either command restarts the continuous schedule from now.
    proximoContinuo_ = Relogio::now() + std::chrono::milliseconds(opcoes_.continuoMs);
    return "OK " + comando;
  }
  if (comando == "fechar" || comando == "derrubar") {
    FecharTodas(comando == "derrubar");
    // The port is printed again because reopening a pseudo-terminal can give it a new path.
    return "OK " + comando + " PORTA " + TextoDaPorta();
  }
  if (comando == "contagem")
    return "OK contagem REQUISICOES " + std::to_string(requisicoes_) + " SOBREPOSICOES " +
           std::to_string(sobreposicoes_) + " CONEXOES " + std::to_string(conexoes_.size());
  if (comando == "sair") {
    encerrar_ = true;
    return "OK sair";
  }
  return "ERRO comando desconhecido: " + comando;
}

void Simulador::ExecutarLinhasDaEntrada() {
  // Stops at a stop request, so lines after "sair" are not run; an unfinished last line waits in
  // entrada_ for its newline.
  for (std::size_t fim; !encerrar_ && (fim = entrada_.find('\n')) != std::string::npos;) {
    std::string linha = entrada_.substr(0, fim);
    entrada_.erase(0, fim + 1);
    if (!Aparar(linha).empty()) Responder(Executar(linha));
  }
}

int Simulador::Executar() {
  PrepararEspera();
  // Printed before serving, so whatever drives the simulator learns where to connect.
  Responder("PORTA " + TextoDaPorta());
  // The first continuous frame goes out one period after start.
  proximoContinuo_ = Relogio::now() + std::chrono::milliseconds(opcoes_.continuoMs);
  while (!encerrar_ && Esperar(EsperaUs())) ResponderVencidas();
  return codigoSaida_;
}

std::optional<double> LerPesoDigitado(std::string texto) {
  for (char& c : texto)
    if (c == ',') c = '.';
  auto peso = LerReal(texto, '.');
  if (!peso || *peso < 0) return std::nullopt;
  return peso;
}

}  // namespace tarvex::simulacao
