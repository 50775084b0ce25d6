// What the Qt tests need of the machine they run on when built for Windows and run under Wine:
// the faces of the offscreen platform, which on Windows reads them from one folder rather than
// from the system (the build copies the substitute faces into test-fonts beside the tests), and
// a host program (pdftotext) run on a file the test wrote.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace vornel::testing {

// Call before the QApplication is made.
inline void useTestFonts()
{
#ifdef Q_OS_WIN
    if (qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
        return;
    wchar_t exe[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const QString dir =
        QFileInfo(QString::fromWCharArray(exe, static_cast<int>(n))).absolutePath() +
        QStringLiteral("/test-fonts");
    qputenv("QT_QPA_FONTDIR", QDir::toNativeSeparators(dir).toUtf8());
#endif
}

// Under Wine the host's own path of a file (Wine's wine_get_unix_file_name); elsewhere the
// path as it is.
inline QString hostPath(const QString& path)
{
#ifdef Q_OS_WIN
    using UnixName = char* (*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return path;
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    char* name = unixName(wide.c_str());
    if (!name)
        return path;
    const QString host = QString::fromUtf8(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return host;
#else
    return path;
#endif
}

struct HostRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs a program of the host on the given arguments. Under Wine a Windows program can start a
// host program but learns neither its output nor its end, so the host's shell writes them to
// files beside `scratch` and puts the output in place last; the run has ended when it is there.
inline HostRun runHostProgram(const QString& program, const QStringList& args,
                              const QString& scratch, int timeoutMs = 30000)
{
    HostRun run;
#ifdef Q_OS_WIN
    const QString done = scratch + QStringLiteral(".out");
    QStringList shellArgs = {QStringLiteral("-c"),
                             QStringLiteral("o=$1; shift; \"$@\" >\"$o.part\" 2>\"$o.err\"; "
                                            "echo $? >\"$o.status\"; mv \"$o.part\" \"$o\""),
                             QStringLiteral("sh"), hostPath(done)};
    shellArgs << program << args;
    // A run before this one on the same file left its files: they are not this run's end.
    for (const char* suffix : {"", ".part", ".err", ".status"})
        QFile::remove(done + QLatin1String(suffix));
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), shellArgs))
        return run;
    QFile out(done);
    for (int waited = 0; !out.exists() && waited < timeoutMs; waited += 50)
        ::Sleep(50);
    auto read = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    if (!out.exists())
        return run;
    run.finished = true;
    run.output = read(done);
    run.errors = read(done + QStringLiteral(".err"));
    run.exitCode = read(done + QStringLiteral(".status")).trimmed().toInt();
#else
    (void)scratch;
    QProcess p;
    p.start(program, args);
    run.finished = p.waitForFinished(timeoutMs);
    run.exitCode = p.exitCode();
    run.output = p.readAllStandardOutput();
    run.errors = p.readAllStandardError();
#endif
    return run;
}

} // namespace vornel::testing
