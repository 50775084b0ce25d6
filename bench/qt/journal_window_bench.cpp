// The journal's cost in the window, repaint included: two main windows under the offscreen
// platform with the same tape, one keeping its journal in a folder on the disk and one keeping
// none, taken by turns in every round (each round starting with the other). Each command runs by
// real events to the real widgets: an amount typed into the entry field and committed by a "+"
// key event; an Edit of a line in the middle by a click of the Edit button, the amount typed into
// the dialog and Enter; the views then repainted. Undo brings each tape back between rounds,
// unclocked. Prints, at each size, the medians with and without, the median of the per-round
// ratios (goal: at most 1.05) and the growth of the journaled time per ten times the lines.
// With VORNEL_BENCH_NO_JOURNAL set, neither window keeps a journal: the ratios show the noise.
//
// Usage: journal_window_bench [--sizes=10000,1000000,...] [--rounds=N]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../by_turns.h"
#include "../tape_sizes.h"
#include "app/editformdialog.h"
#include "app/filteredlineedit.h"
#include "app/mainwindow.h"
#include "core/form.h"
#include "core/journal/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using vornel::bench::middleAmountLine;

void paintPending()
{
    QCoreApplication::processEvents();
}

// An open tape in mode "2" of `lines` lines, a subtotal block after every thousand amounts,
// worked out by the recalculation, the newest lines in view.
void fillTape(vornel::Form& form, long lines)
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(lines));
    long amounts = 0;
    while (static_cast<long>(texts.size()) < lines) {
        ++amounts;
        texts.push_back(vornel::FormatTapeLine('+', static_cast<vornel::Amount>(amounts % 9973),
                                               vornel::PrecisionMode::TwoDecimals));
        if (amounts % 1000 == 0) {
            texts.emplace_back(vornel::kSubtotalRule);
            texts.emplace_back("");
        }
    }
    texts.resize(static_cast<std::size_t>(lines));
    vornel::Tape& tape = form.tape();
    tape.appendLines({texts.begin(), texts.end()});
    form.RecalcTape();
    tape.setTop(std::max(0L, lines - 5));
}

// A window shown with its tape; with a folder, its journal there, opened on the tape as it stands.
struct Window {
    Window(long lines, const std::string* folder)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "journal_window_bench: the window was never shown\n");
        fillTape(window.form(), lines);
        if (folder) {
            journal = std::make_unique<vornel::journal::Session>(*folder);
            window.setJournal(journal.get());
            journal->waitDurable(std::chrono::seconds(120));
        }
        paintPending();
    }
    ~Window()
    {
        window.close();
        if (journal)
            journal->close();
    }
    vornel::app::MainWindow window;
    std::unique_ptr<vornel::journal::Session> journal;
};

// Types into the window's amount entry dialog once it is up, and ends it with Enter.
void answerEditDialog(const QString& amount)
{
    QTimer::singleShot(0, [amount] {
        auto* dialog =
            qobject_cast<vornel::app::EditFormDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            std::fprintf(stderr, "journal_window_bench: no amount entry dialog\n");
            std::exit(1);
        }
        QTest::keyClicks(dialog->edit1(), amount);
        QTest::keyClick(dialog->edit1(), Qt::Key_Return);
    });
}

struct Command {
    const char* name;
    std::function<void(vornel::app::MainWindow&)> prepare; // unclocked
    std::function<void(vornel::app::MainWindow&)> command; // clocked, with the repaint
};

const std::vector<Command>& commands()
{
    static const std::vector<Command> all = {
        {"amount committed by \"+\"",
         [](vornel::app::MainWindow& w) {
             QTest::keyClicks(w.entryField(), QStringLiteral("12.5"));
         },
         [](vornel::app::MainWindow& w) { QTest::keyClick(w.entryField(), '+'); }},
        {"Edit in the middle",
         [](vornel::app::MainWindow& w) {
             w.form().tape().select(middleAmountLine(w.form().tape()));
         },
         [](vornel::app::MainWindow& w) {
             answerEditDialog(QStringLiteral("7.25+"));
             QTest::mouseClick(w.button(vornel::Control::EditButton), Qt::LeftButton);
         }},
    };
    return all;
}

struct Timing {
    double plain, journaled, ratio;
};

Timing compare(const Command& c, Window& plain, Window& journaled, int rounds)
{
    const auto once = [&c](Window& s) {
        vornel::app::MainWindow& w = s.window;
        c.prepare(w);
        paintPending();
        const std::size_t depth = w.form().history().undoDepth();
        const auto start = Clock::now();
        c.command(w);
        paintPending();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (w.form().history().undoDepth() != depth + 1) {
            std::fprintf(stderr, "journal_window_bench: %s made no undo step\n", c.name);
            std::exit(1);
        }
        w.form().Undo1Click();
        w.entryField()->setText(QString());
        paintPending();
        return ms;
    };
    const vornel::bench::ByTurns t = vornel::bench::byTurns(
        rounds, 31, std::chrono::seconds(15), [&] { return once(journaled); },
        [&] { return once(plain); });
    return {t.baselineMedian(), t.oursMedian(), t.medianRatio()};
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<long> sizes = vornel::bench::kTapeSizes;
    int rounds = 201;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            sizes = vornel::bench::parseSizes(argv[i] + 8);
        } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::atoi(argv[i] + 9);
        } else {
            std::fprintf(stderr, "usage: journal_window_bench [--sizes=N,...] [--rounds=N]\n");
            return 2;
        }
    }
    char folder[] = "/var/tmp/vornel-journal-window-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("journal_window_bench: mkdtemp");
        return 1;
    }
    const std::string journalFolder = folder;
    // The window made second is a little slower in every command, journal or none: each size
    // runs twice, the journaled window made first and then second, and the two halves' ratios
    // are put together by their geometric mean, which takes that out.
    const bool ab = std::getenv("VORNEL_BENCH_NO_JOURNAL") != nullptr; // both without: 1.00
    std::vector<std::vector<Timing>> all(commands().size());
    for (long lines : sizes) {
        std::vector<Timing> halves[2];
        for (int order = 0; order < 2; ++order) {
            std::unique_ptr<Window> first =
                std::make_unique<Window>(lines, order == 0 && !ab ? &journalFolder : nullptr);
            std::unique_ptr<Window> second =
                std::make_unique<Window>(lines, order == 1 && !ab ? &journalFolder : nullptr);
            Window& journaled = order == 0 ? *first : *second;
            Window& plain = order == 0 ? *second : *first;
            for (const Command& c : commands())
                halves[order].push_back(compare(c, plain, journaled, (rounds + 1) / 2));
            if (journaled.journal)
                if (std::optional<std::string> e = journaled.journal->takeError())
                    std::fprintf(stderr, "journal_window_bench: %s\n", e->c_str());
        }
        for (std::size_t k = 0; k < commands().size(); ++k) {
            const Timing& a = halves[0][k];
            const Timing& b = halves[1][k];
            all[k].push_back({std::sqrt(a.plain * b.plain), std::sqrt(a.journaled * b.journaled),
                              std::sqrt(a.ratio * b.ratio)});
        }
    }
    std::filesystem::remove_all(journalFolder);
    std::printf("The journal's cost in the window, repaint included (median of interleaved "
                "rounds; goal: at most 1.05 x)\n");
    std::printf("%-26s %9s %12s %12s %10s %8s\n", "command", "lines", "without ms", "journal ms",
                "ratio", "growth");
    double worst = 0;
    for (std::size_t k = 0; k < commands().size(); ++k)
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const Timing& t = all[k][i];
            const std::string growth =
                vornel::bench::growthText(t.journaled, i > 0 ? all[k][i - 1].journaled : 0);
            std::printf("%-26s %9ld %12.3f %12.3f %10.3f %8s\n", commands()[k].name, sizes[i],
                        t.plain, t.journaled, t.ratio, growth.c_str());
            if (sizes[i] == 1'000'000)
                worst = std::max(worst, t.ratio);
        }
    if (worst > 0)
        std::printf("at 1M lines, the journal's window at most %.3f x the other (goal <= 1.05)\n",
                    worst);
    return 0;
}
