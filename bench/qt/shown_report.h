// What the start-up benchmark's programs print once their window has been painted for the first
// time: "shown" and the resident memory in kilobytes, then they end. The same for the program and
// for its baselines, so that all are timed to the same moment.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace vornel::bench {

inline long residentKilobytes()
{
    long kb = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                kb = std::strtol(line + 6, nullptr, 10);
        std::fclose(f);
    }
    return kb;
}

// The first paint of the window paints its children in the same pass; once that pass is over,
// the window shows.
class ShownReporter : public QObject {
public:
    explicit ShownReporter(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, watched, [] {
                std::printf("shown %ld\n", residentKilobytes());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_painted = false;
};

} // namespace vornel::bench
