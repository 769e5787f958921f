#pragma once

#include <string>

namespace tarvex {

// The live weight page: plain HTML, CSS and JavaScript that subscribe to the stream of weights,
// which formats the numbers with the browser's own pt-BR rules. Nothing comes from elsewhere.
std::string PaginaMonitor();
// The console: config.ini's keys in tabs, built from the API's description of them, and the
// scale's test panel, for any browser, on any system the service runs on.
std::string PaginaConsole();
// The browser client that the page uses, for any point-of-sale page: an ES module.
std::string ClienteNavegador();

}  // namespace tarvex
