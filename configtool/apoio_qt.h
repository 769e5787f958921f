#pragma once

// The small conversions and constructors every window of the tool uses.

#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

namespace tarvex {

// Our texts are UTF-8.
inline QString Q(std::string_view texto) {
  return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// The messages keep the Windows line breaks of their texts; Qt breaks lines at "\n".
inline QString ParaExibir(std::string_view texto) {
  QString exibido = Q(texto);
  exibido.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  exibido.replace(QChar(u'\r'), QChar(u'\n'));
  return exibido;
}

// A control named as the tests and the screenshots find it.
template <class Controle>
Controle* Criar(QWidget* pai, const char* nome) {
  auto* controle = new Controle(pai);
  controle->setObjectName(QString::fromLatin1(nome));
  return controle;
}

}  // namespace tarvex
