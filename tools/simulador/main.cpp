// SimuladorBalanca: plays one scale of a chosen model on a pseudo-terminal or a TCP port on
// loopback, for the demo and the end-to-end tests.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "base/conversoes.h"
#include "tools/simulador/simulador.h"

namespace {

using namespace tarvex;
using namespace tarvex::simulacao;

// Printed by --help and followed by the list of simulated models. The options and stdin commands
// it describes are carried out by the Simulador; this file only parses the options.
constexpr const char* kAjuda = R"(Uso: SimuladorBalanca --modelo N (--tcp PORTA | --pty) [opções]

Simula uma balança do modelo N (o número guardado em Modelo no config.ini) numa porta TCP
em 127.0.0.1 ou num pseudo-terminal. Quando pronto, escreve uma linha na saída padrão com o
texto de porta a usar, por exemplo:
  PORTA TCP:127.0.0.1:40123
  PORTA /dev/pts/5
Responde a cada pedido de peso do modelo com o quadro do peso e da situação atuais; os
modelos que transmitem sozinhos enviam o quadro a cada período. Os modelos que respondem
em várias linhas enviam a resposta em pedaços, 10 ms um do outro.

Opções:
  --modelo N            modelo simulado (padrão 16, balGenerica)
  --tcp PORTA           escuta em 127.0.0.1:PORTA; 0 escolhe uma porta livre
  --pty                 cria um pseudo-terminal e usa o lado escravo como porta serial
                        (só no Linux)
  --peso KG             peso inicial, com ponto ou vírgula decimal (padrão 0)
  --atraso MS           espera antes de cada resposta (padrão 0)
  --continuo MS         envia o quadro sozinho a cada MS (0 = só responde)
  --baud N              envia as respostas no ritmo de uma linha serial de N baud: um byte a
                        cada 10/N s (8 bits, sem paridade, 1 stop); sem ela, tudo de uma vez
  --reproduzir ARQUIVO  toca o log de tráfego da balança de um serviço (o de AtivarLogTxt=S):
                        cada pedido recebido é respondido com os bytes que o log registrou
                        depois do mesmo pedido, na ordem, e a última resposta fica quando o
                        log acaba; uma linha ilegível é ignorada com um aviso na saída de
                        erro. Use com o --modelo do config.ini do cliente
  --sobreposicao-fatal  termina com código 3 quando um pedido chega antes da resposta ao
                        anterior
  --help                mostra esta ajuda

Comandos na entrada padrão, um por linha; cada um é respondido com "OK ..." ou "ERRO ...":
  peso KG               muda o peso (ponto ou vírgula decimal)
  tara KG               muda a tara (0 tira); os quadros que levam tara a mostram, e o
                        contínuo dos indicadores Toledo marca o peso como líquido
  estavel | instavel | negativo | sobrecarga
                        muda a situação (e sai de silencio e lixo)
  instavel N            os próximos N quadros (respostas ou transmissões) saem instáveis,
                        depois a balança assenta (estavel)
  silencio              deixa de responder e de transmitir
  lixo                  responde com bytes que nenhum protocolo entende
  tabela N              responde com a linha N (1 = a primeira) da tabela de quadros do
                        modelo, como está (nos modelos lidos em linhas, a linha em cada uma)
  protocolo NOME        muda o tipo de quadro, nos modelos que têm mais de um
                        (modelo 2: P03, B, C, A, Eth, P03-2casas, A-2casas; os dois
                        últimos trazem duas casas decimais; modelos 20 e 24: continuo,
                        a saída contínua dos indicadores Toledo, que o P03 do modelo 2
                        também é: instavel, negativo e sobrecarga vão nos bits de status)
  enviar                envia o quadro atual agora, sem pedido
  preco aceitar | preco recusar
                        responde ACK (padrão) ou NAK aos quadros de preço por quilo
  bruto TEXTO           envia os bytes de TEXTO agora (\r, \n, \\ e \xNN valem o byte)
  continuo MS           passa a transmitir sozinho a cada MS (0 para)
  atraso MS             espera MS antes de cada resposta
  fechar                fecha as conexões (no pseudo-terminal: desliga a linha e cria outra,
                        cuja porta vem na resposta)
  derrubar              como fechar, mas a conexão TCP é reiniciada (RST)
  contagem              "OK contagem REQUISICOES n SOBREPOSICOES m CONEXOES c": pedidos
                        recebidos (de peso, preços e comandos), pedidos chegados antes da
                        resposta ao anterior e conexões abertas (o pseudo-terminal conta
                        como uma)
  sair                  termina

Nos modelos que recebem preço por quilo e comandos (modelo 2), cada um recebido é escrito
numa linha, por exemplo:
  RECEBIDO PRECO 001250 (12.50/kg) RESPOSTA ACK
  RECEBIDO COMANDO T (tara)

Termina também no fim da entrada padrão, em SIGTERM e em SIGINT.
)";

// Every usage error ends here with exit code 2, which keeps it apart from 1 for an exception while
// running and 0 after --help. The message goes to standard error.
[[noreturn]] void ErroDeUso(const std::string& texto) {
  std::fprintf(stderr, "SimuladorBalanca: %s\nUse --help para ver as opções.\n", texto.c_str());
  std::exit(2);
}

// Reads a non-negative whole number for an option. A missing value (the option was the last
// argument), text LerInteiro rejects, or a negative number all exit through ErroDeUso.
int LerNumero(const std::string& opcao, const char* valor) {
  auto numero = valor ? LerInteiro(valor) : std::nullopt;
  if (!numero || *numero < 0) ErroDeUso("valor inválido para " + opcao);
  return *numero;
}

// Walks the arguments left to right. An option that takes a value reads it from the next argument
// and skips it with ++i. A repeated option overwrites the earlier value, so the last one wins. Any
// other word, a stray value included, is a usage error.
OpcoesSimulador LerOpcoes(int argc, char** argv) {
  OpcoesSimulador opcoes;
  for (int i = 1; i < argc; ++i) {
    std::string opcao = argv[i];
    // This is null when the option is the last argument, and every branch that uses a value checks
    // for that first.
    const char* valor = i + 1 < argc ? argv[i + 1] : nullptr;
    // --help acts where it stands and exits 0 at once, so arguments after it are never checked.
    // The model list comes from the registered profiles, in model order.
    if (opcao == "--help") {
      std::fputs(kAjuda, stdout);
      std::fputs("\nModelos simulados:", stdout);
      for (const auto& perfil : PerfisSimulados())
        std::printf(" %d", static_cast<int>(perfil.modelo));
      std::fputs("\n", stdout);
      std::exit(0);
    } else if (opcao == "--pty") {
      opcoes.pseudoTerminal = true;
    } else if (opcao == "--sobreposicao-fatal") {
      opcoes.sobreposicaoFatal = true;
    } else if (opcao == "--modelo") {
      // LerNumero has already exited on a missing or bad number, so valor is present for the
      // message. An ordinal that names no model is rejected.
      auto modelo = ModeloDoOrdinal(LerNumero(opcao, valor));
      if (!modelo) ErroDeUso("modelo inexistente: " + std::string(valor));
      opcoes.modelo = *modelo;
      ++i;
    } else if (opcao == "--tcp") {
      opcoes.portaTcp = LerNumero(opcao, valor);
      if (opcoes.portaTcp > 65535) ErroDeUso("porta TCP inválida");
      ++i;
    } else if (opcao == "--peso") {
      // The weight is read by LerPesoDigitado instead of LerNumero, so it may carry a decimal
      // comma or point, as in 12,5.
      auto peso = valor ? LerPesoDigitado(valor) : std::nullopt;
      if (!peso) ErroDeUso("valor inválido para --peso");
      opcoes.peso = *peso;
      ++i;
    } else if (opcao == "--atraso") {
      opcoes.atrasoMs = LerNumero(opcao, valor);
      ++i;
    } else if (opcao == "--continuo") {
      opcoes.continuoMs = LerNumero(opcao, valor);
      ++i;
    } else if (opcao == "--reproduzir") {
      if (!valor) ErroDeUso("falta o arquivo de --reproduzir");
      opcoes.reproduzir = valor;
      ++i;
    } else if (opcao == "--baud") {
      opcoes.baud = LerNumero(opcao, valor);
      // The range is 50 to 4000000 baud. At 50 baud each byte takes 10/50 = 0.2 s; at 9600 baud it
      // takes about 1.04 ms.
      if (opcoes.baud < 50 || opcoes.baud > 4000000) ErroDeUso("valor inválido para --baud");
      ++i;
    } else {
      ErroDeUso("opção desconhecida: " + opcao);
    }
  }
  // Exactly one transport must be chosen. The test fails when --pty comes with a port of 0 or
  // more, and when there is no --pty and the port is below zero.
  if (opcoes.pseudoTerminal == (opcoes.portaTcp >= 0)) ErroDeUso("use --tcp PORTA ou --pty");
  return opcoes;
}

}  // namespace

// Parses the options, finds the model's profile and hands both to the Simulador. Executar's result
// becomes the exit code; an exception from building or running the Simulador prints its message
// and exits 1.
int main(int argc, char** argv) {
  OpcoesSimulador opcoes = LerOpcoes(argc, argv);
  // A model can have an ordinal yet no profile, because only models whose frame file registers an
  // InscricaoDePerfil have one.
  const PerfilSimulado* perfil = PerfilSimuladoDe(opcoes.modelo);
  if (!perfil)
    ErroDeUso("o modelo " + std::to_string(static_cast<int>(opcoes.modelo)) +
              " ainda não é simulado");
  try {
    Simulador simulador(*perfil, opcoes);
    return simulador.Executar();
  } catch (const std::exception& erro) {
    std::fprintf(stderr, "SimuladorBalanca: %s\n", erro.what());
    return 1;
  }
}
