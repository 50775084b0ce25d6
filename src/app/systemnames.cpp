// The system's names for chosen files and for the printer ports.
#include "app/systemnames.h"

#include <QFile>

namespace vornel::app {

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

std::string portDeviceName(int port)
{
#ifdef Q_OS_WIN
    return port == 2 ? "LPT2" : "LPT1";
#else
    return port == 2 ? "/dev/lp1" : "/dev/lp0";
#endif
}

} // namespace vornel::app
