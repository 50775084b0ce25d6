// The system's names for chosen files and for the printer ports.
#include "app/systemnames.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace vornel::app {

// Paths cross between Qt and the core here and in qtPath, which undoes this conversion, so both
// must use the same encoding on each platform.
std::string corePath(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString qtPath(const std::string& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdString(path);
#else
    return QFile::decodeName(path.c_str());
#endif
}

std::vector<std::string> programArguments(int argc, char** argv)
{
#ifdef Q_OS_WIN
    int count = 0;
    // A null result means the split failed; the bytes of argv are then used below.
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        std::vector<std::string> arguments;
        // Each string is copied out before the single LocalFree releases the array.
        for (int i = 0; i < count; ++i)
            arguments.push_back(QString::fromWCharArray(wide[i]).toStdString());
        ::LocalFree(wide);
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

// Any port other than 2 gives the first device.
std::string portDeviceName(int port)
{
#ifdef Q_OS_WIN
    return port == 2 ? "LPT2" : "LPT1";
#else
    return port == 2 ? "/dev/lp1" : "/dev/lp0";
#endif
}

} // namespace vornel::app
