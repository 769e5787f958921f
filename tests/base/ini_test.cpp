/*
 * Exercises ArquivoIni against files written straight into a temporary folder. Reads must match
 * sections and keys whatever their case, trim blanks, strip one pair of matching quotes and fall
 * back to the default. Writes must change keys in place, append new keys and sections, and leave
 * every other byte alone. Each test makes its own PastaTemporaria and compares whole file contents
 * through the teste helpers, so a change in line ends or order fails at once. Saving is checked
 * for refusing bad values before writing, for leaving no temporary file, and for the owner, group
 * and mode of the result, partly only as root.
 */
#include "base/ini.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/comum/apoio.h"

namespace tarvex {
namespace {

using teste::GravarArquivo;
using teste::LerArquivo;
using teste::PastaTemporaria;

// The first "porta" in the section wins over the later "Porta=9999". Meia keeps its lone opening
// quote, since quotes go only in matching pairs. LerInteiro falls back to the default on an empty
// value as well as on a non-numeric one.
TEST(ArquivoIni, LeituraSegueAsRegrasDoArquivoDePerfil) {
  PastaTemporaria pasta;
  GravarArquivo(pasta / "config.ini",
                "; comentário\n"
                "[SERVICE]\n"
                "  porta =  8080  \n"
                "Nome=\"  com aspas  \"\n"
                "Simples='x'\n"
                "Meia=\"aberta\n"
                "Vazio=\n"
                "Porta=9999\n"
                "[Balanca]\n"
                "Porta=COM3\n");
  ArquivoIni ini(pasta / "config.ini");
  EXPECT_TRUE(ini.Existe());
  EXPECT_EQ(ini.LerTexto("Service", "PORTA", "x"), "8080");
  EXPECT_EQ(ini.LerInteiro("service", "Porta", 1), 8080);
  EXPECT_EQ(ini.LerTexto("Service", "Nome", ""), "  com aspas  ");
  EXPECT_EQ(ini.LerTexto("Service", "Simples", ""), "x");
  EXPECT_EQ(ini.LerTexto("Service", "Meia", ""), "\"aberta");
  EXPECT_EQ(ini.LerTexto("Service", "Vazio", "padrao"), "");
  EXPECT_EQ(ini.LerTexto("Service", "Falta", "padrao"), "padrao");
  EXPECT_EQ(ini.LerTexto("Outra", "Porta", "padrao"), "padrao");
  EXPECT_EQ(ini.LerTexto("Balanca", "porta", ""), "COM3");
  EXPECT_EQ(ini.LerInteiro("Service", "Vazio", 7), 7);
  EXPECT_EQ(ini.LerInteiro("Service", "Nome", 7), 7);
}

// A 3000-character value reads back cut to 2047 characters, the same length the write test below
// accepts and one under the 2048 it refuses.
TEST(ArquivoIni, ValorLidoAte2047Caracteres) {
  PastaTemporaria pasta;
  GravarArquivo(pasta / "c.ini", "[S]\nK=" + std::string(3000, 'a') + "\n");
  EXPECT_EQ(ArquivoIni(pasta / "c.ini").LerTexto("S", "K", "").size(), 2047u);
}

TEST(ArquivoIni, EscritaTrocaNoLugarEMantemOQueNaoToca) {
  PastaTemporaria pasta;
  GravarArquivo(pasta / "config.ini",
                "; mantido\n"
                "[Service]\n"
                "Porta=1\n"
                "Extra=fica\n"
                "\n"
                "[Balanca]\n"
                "Modelo=2\n");
  ArquivoIni ini(pasta / "config.ini");
  // Section and key match whatever their case, and the line is rewritten with the spelling passed
  // here, "porta", as the expected text shows.
  ini.EscreverTexto("SERVICE", "porta", "2");
  // The new key goes right after the section's last key, ahead of the blank line that separates it
  // from [Balanca].
  ini.EscreverTexto("Service", "Novo", "n");
  // A section that does not exist is appended at the end of the file, after a blank line.
  ini.EscreverTexto("Webhook", "URL", "http://x");
  ini.Salvar();
  EXPECT_EQ(LerArquivo(pasta / "config.ini"),
            "; mantido\n"
            "[Service]\n"
            "porta=2\n"
            "Extra=fica\n"
            "Novo=n\n"
            "\n"
            "[Balanca]\n"
            "Modelo=2\n"
            "\n"
            "[Webhook]\n"
            "URL=http://x\n");
}

// A value holding a line break could start a new section in the file; both CRLF and a bare LF are
// refused, and the Salvar that follows leaves the original bytes, CRLF included.
TEST(ArquivoIni, QuebraDeLinhaNoValorERecusadaSemGravarNada) {
  PastaTemporaria pasta;
  const std::string original = "[Webhook]\r\nURL=a\r\n";
  GravarArquivo(pasta / "config.ini", original);
  ArquivoIni ini(pasta / "config.ini");
  EXPECT_THROW(ini.EscreverTexto("Webhook", "URL", "b\r\n[Service]\r\nPorta=1"), ErroIni);
  EXPECT_THROW(ini.EscreverTexto("Webhook", "Token", "x\ny"), ErroIni);
  ini.Salvar();
  EXPECT_EQ(LerArquivo(pasta / "config.ini"), original);
}

// What is written reads back the same, whatever blanks or quotes it has at its ends; what the
// file cannot hold is refused before anything is written.
TEST(ArquivoIni, ValorEscritoVoltaIgualOuERecusado) {
  // Blanks and quotes at the ends are what a reader trims or strips, so these must still read back
  // unchanged; the last two sit exactly at the 2047-character limit, one of them with a leading
  // blank.
  const std::string aceitos[] = {
      "simples",
      "\"pw\" ",
      " pw ",
      "\"pw\"",
      "'x'",
      "\"\"",
      "\"",
      "\"aberta",
      "a \"meio\" b",
      "\tcom tab\t",
      "",
      "k=v;#[x]",
      "ção ",
      std::string(2047, 'a'),
      " " + std::string(2046, 'b'),
  };
  PastaTemporaria pasta;
  const auto caminho = pasta / "config.ini";
  {
    ArquivoIni ini(caminho);
    for (std::size_t i = 0; i < std::size(aceitos); ++i)
      ini.EscreverTexto("S", "K" + std::to_string(i), aceitos[i]);
    ini.Salvar();
  }
  ArquivoIni relido(caminho);
  for (std::size_t i = 0; i < std::size(aceitos); ++i)
    EXPECT_EQ(relido.LerTexto("S", "K" + std::to_string(i), "?"), aceitos[i]) << i;

  const std::string antes = LerArquivo(caminho);
  // Refused are one character over the limit, an embedded NUL (the explicit length 5 keeps it in
  // the string), and a lone CR or LF. Each try uses a fresh ArquivoIni and still calls Salvar, so
  // the file must stay equal to `antes`.
  for (const std::string& recusado : {std::string(2048, 'a'), std::string("nu\0lo", 5),
                                      std::string("a\rb"), std::string("a\nb")}) {
    ArquivoIni ini(caminho);
    EXPECT_THROW(ini.EscreverTexto("S", "K0", recusado), ErroIni) << recusado.size();
    ini.Salvar();
  }
  EXPECT_EQ(LerArquivo(caminho), antes);
}

TEST(ArquivoIni, GravacaoAtomicaERecusaDeSomenteLeitura) {
  PastaTemporaria pasta;
  auto caminho = pasta / "config.ini";
  GravarArquivo(caminho, "[S]\r\nA=1\r\n");
  {
    ArquivoIni ini(caminho);
    ini.EscreverTexto("S", "B", "2");
    ini.Salvar();
  }
  EXPECT_EQ(LerArquivo(caminho), "[S]\r\nA=1\r\nB=2\r\n") << "keeps the file's line ends";
  // Counting the folder's entries catches a temporary file from the replace that was neither
  // renamed nor removed.
  std::size_t arquivos = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(pasta.Caminho()))
    ++arquivos;
  EXPECT_EQ(arquivos, 1u) << "no temporary file is left behind";

  ::chmod(caminho.c_str(), 0444);
  ArquivoIni ini(caminho);
  ini.EscreverTexto("S", "A", "mudou");
  EXPECT_THROW(ini.Salvar(), ErroIni);
  EXPECT_EQ(LerArquivo(caminho), "[S]\r\nA=1\r\nB=2\r\n");
}

// An operator saves the service's config.ini as root, or as a member of the service's group:
// the service's user must still own (or share through the group) the file it saves later.
TEST(ArquivoIni, GravacaoPorOutroUsuarioMantemDonoEModo) {
  // Only root may give files to other users. The three ids need no matching accounts, since chown,
  // setuid and stat take raw numbers.
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kServico = 64001, kOperador = 64002;
  constexpr gid_t kGrupo = 64003;
  PastaTemporaria pasta;
  ::chown(pasta.Caminho().c_str(), 0, kGrupo);
  ::chmod(pasta.Caminho().c_str(), 02770);
  // The folder belongs to kGrupo and has the setgid bit (02770), so files created in it get kGrupo
  // as their group, and only root and group members can write there.
  auto caminho = pasta / "config.ini";
  auto preparar = [&] {
    GravarArquivo(caminho, "[Service]\nPorta=50994\n");
    ::chown(caminho.c_str(), kServico, kGrupo);
    ::chmod(caminho.c_str(), 0660);
  };
  auto salvar = [&] {
    ArquivoIni ini(caminho);
    ini.EscreverInteiro("Service", "Porta", 50995);
    ini.Salvar();
  };
  struct stat st {};

  // The first save runs as root: the file must keep kServico as its owner instead of passing to
  // root.
  preparar();
  salvar();
  ASSERT_EQ(::stat(caminho.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kServico) << "root's save";
  EXPECT_EQ(st.st_gid, kGrupo);
  EXPECT_EQ(st.st_mode & 07777, 0660u);

  // A member of the group may not give the file away, but keeps its group and mode.
  preparar();
  pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  // The child uses _exit, never returning into gtest, so the parent's test state and exit handlers
  // do not run twice. It exits 3 when it cannot change user, 2 when the save throws and 0 on
  // success.
  if (filho == 0) {
    gid_t grupos[] = {kGrupo};
    // The groups and gid change before the uid: once the uid is no longer 0, the process may not
    // change them any more. The operator reaches the folder only through kGrupo.
    bool trocou =
        ::setgroups(1, grupos) == 0 && ::setgid(kOperador) == 0 && ::setuid(kOperador) == 0;
    try {
      if (trocou) salvar();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(trocou ? 0 : 3);
  }
  int estado = 0;
  ::waitpid(filho, &estado, 0);
  ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "the operator's save failed";
  ASSERT_EQ(::stat(caminho.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kGrupo) << "the operator's save";
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_NE(LerArquivo(caminho).find("Porta=50995"), std::string::npos);
}

// A new file holds tokens: its owner's alone, or its folder's group's too where that group shares
// the folder for writing (a packaged instance's folder); an existing file keeps its mode.
TEST(ArquivoIni, ArquivoNovoSoDoDonoOuDoGrupoDaPastaCompartilhada) {
  // Folders whose group cannot write (0755, 0700, 0750) give a new file 0600. Group-writable
  // folders (0770, 02775) give 0660, with the folder's group as the file's group.
  struct Caso {
    mode_t pasta;
    mode_t esperado;
  };
  for (const Caso c : {Caso{0755, 0600}, Caso{0700, 0600}, Caso{0750, 0600}, Caso{0770, 0660},
                       Caso{02775, 0660}}) {
    SCOPED_TRACE(c.pasta);
    PastaTemporaria pasta;
    ::chmod(pasta.Caminho().c_str(), c.pasta);
    const auto caminho = pasta / "config.ini";
    ArquivoIni ini(caminho);
    ini.EscreverTexto("Service", "TokenAPI", "segredo");
    ini.Salvar();
    struct stat st {
    }, pastaSt{};
    ASSERT_EQ(::stat(caminho.c_str(), &st), 0);
    ASSERT_EQ(::stat(pasta.Caminho().c_str(), &pastaSt), 0);
    EXPECT_EQ(st.st_mode & 07777, c.esperado);
    if (c.esperado == 0660) {
      EXPECT_EQ(st.st_gid, pastaSt.st_gid);
    }

    ::chmod(caminho.c_str(), 0644);
    // The file was widened to 0644 by hand; saving again must keep that mode rather than apply the
    // new-file rule.
    ArquivoIni outra(caminho);
    outra.EscreverTexto("Service", "TokenAPI", "outro");
    outra.Salvar();
    ASSERT_EQ(::stat(caminho.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "an existing file keeps its mode";
  }
}

// A missing file reads as empty and returns defaults. The first save writes LF line ends with no
// blank line before the first section.
TEST(ArquivoIni, ArquivoAusenteLeComoVazioENovoArquivoNaoComecaEmBranco) {
  PastaTemporaria pasta;
  ArquivoIni ini(pasta / "novo.ini");
  EXPECT_FALSE(ini.Existe());
  EXPECT_EQ(ini.LerInteiro("Service", "Porta", 50994), 50994);
  ini.EscreverInteiro("Service", "Porta", 50994);
  ini.Salvar();
  EXPECT_EQ(LerArquivo(pasta / "novo.ini"), "[Service]\nPorta=50994\n");
}

// The error text must name the full path that could not be written.
TEST(ArquivoIni, PastaInexistenteFalhaComErroClaro) {
  ArquivoIni ini("/nonexistent-folder/config.ini");
  ini.EscreverTexto("S", "A", "1");
  try {
    ini.Salvar();
    FAIL() << "expected ErroIni";
  } catch (const ErroIni& erro) {
    EXPECT_NE(std::string(erro.what()).find("/nonexistent-folder/config.ini"), std::string::npos);
  }
}

}  // namespace
}  // namespace tarvex
