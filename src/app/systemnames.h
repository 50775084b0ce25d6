// The names the system gives to the files the dialogs and the command line name, and to the
// printer ports: the core takes paths as bytes, UTF-8 on Windows (its file calls turn them into
// UTF-16) and the file system's own encoding elsewhere; the ports are the devices "LPT1" and
// "LPT2" on Windows and the first and second parallel port devices, /dev/lp0 and /dev/lp1,
// elsewhere.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace vornel::app {

std::string corePath(const QString& path);
QString qtPath(const std::string& path);
// The program's arguments: on Windows read again from the system's UTF-16 command line, since
// the bytes of argv hold only what the ANSI code page can spell; elsewhere argv as it is.
std::vector<std::string> programArguments(int argc, char** argv);
// port is 1 or 2.
std::string portDeviceName(int port);

} // namespace vornel::app
