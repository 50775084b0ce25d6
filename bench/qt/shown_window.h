// The program's main window for the window benchmarks: made and shown once, at the first use.
#pragma once

#include <QTest>
#include <cstdio>

#include "app/mainwindow.h"

namespace bench {

inline vornel::app::MainWindow* window()
{
    static vornel::app::MainWindow* w = [] {
        auto* mw = new vornel::app::MainWindow();
        mw->show();
        if (!QTest::qWaitForWindowExposed(mw))
            std::fprintf(stderr, "the window was never shown\n");
        return mw;
    }();
    return w;
}

} // namespace bench
