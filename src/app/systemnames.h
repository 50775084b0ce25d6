// The names the system gives to the files the dialogs choose and to the printer ports: the core
// takes paths as bytes, UTF-8 on Windows (its file calls turn them into UTF-16) and the file
// system's own encoding elsewhere; the ports are the devices "LPT1" and "LPT2" on Windows and
// the first and second parallel port devices, /dev/lp0 and /dev/lp1, elsewhere.
#pragma once

#include <QString>
#include <string>

namespace vornel::app {

std::string corePath(const QString& path);
QString qtPath(const std::string& path);
// port is 1 or 2.
std::string portDeviceName(int port);

} // namespace vornel::app
