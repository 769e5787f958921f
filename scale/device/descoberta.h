#pragma once

#include <string>
#include <vector>

// Port discovery: the ports of this system that a scale could be on.
namespace tarvex {

// The serial ports that a search finds under these roots (/sys/class/tty and /dev on a real
// system; tests give their own tree): entries with a device whose node can be opened, with a
// number below `ultimaPorta`, in name order.
std::vector<std::string> ListarPortasSeriais(const std::string& raizSys, const std::string& raizDev,
                                             int ultimaPorta);

// The serial ports of this system (/sys/class/tty and /dev) below `ultimaPorta`.
std::vector<std::string> PortasSeriaisDoSistema(int ultimaPorta);
// "USB:" and the name of each USB printer device (/dev/usb/lp*), in name order.
std::vector<std::string> PortasUSBDoSistema();

}  // namespace tarvex
