// The window's commands at 10k to 10M lines under the offscreen platform, each through the real
// widgets: an amount typed into the entry field and committed by a "+" key event, the view then
// repainted; Paste amounts of a column of amounts from the clipboard; the print preview until its
// first page is on screen. Each prints its growth per ten times the lines beside its ratio to a
// baseline of the same run: the same command in the core alone, on a platform with no widgets.
#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../tape_sizes.h"
#include "app/filteredlineedit.h"
#include "app/mainwindow.h"
#include "app/printpreview.h"
#include "core/form.h"
#include "fake_platform.h"
#include "shown_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::window;

const std::string kLine = "              1,234.50 +";

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of `repeats` runs of `work` in milliseconds; `setUp` runs before each, unclocked.
double measure(int repeats, const std::function<void()>& setUp, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        setUp();
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(times);
}

// The tape holds exactly `lines` lines, open, the newest in view.
void fillTape(vornel::Form& form, long lines)
{
    vornel::Tape& tape = form.tape();
    if (tape.count() > static_cast<std::size_t>(lines))
        tape.removeFrom(lines);
    if (tape.count() < static_cast<std::size_t>(lines)) {
        const std::vector<std::string_view> more(static_cast<std::size_t>(lines) - tape.count(),
                                                 kLine);
        tape.appendLines(more);
    }
    tape.setTop(std::max(0L, lines - 5));
}

void paintPending()
{
    QCoreApplication::processEvents();
}

vornel::testing::FakePlatform& core()
{
    static vornel::testing::FakePlatform p;
    return p;
}

// The commands measured at every size: each types an amount first (unclocked), then runs by a
// key event to the entry field or a click, the view repainted; the core runs the same.
struct Command {
    const char* name;
    std::function<void()> inWindow;
    std::function<void()> inCore;
};

const std::vector<Command>& commands()
{
    static const std::vector<Command> list{
        {"amount committed by \"+\"", [] { QTest::keyClick(window()->entryField(), '+'); },
         [] { core().type('+'); }},
        {"subtotal (Enter)", [] { QTest::keyClick(window()->entryField(), Qt::Key_Return); },
         [] { core().type('\r'); }},
        {"total (\"=\")", [] { QTest::keyClick(window()->entryField(), '='); },
         [] { core().type('='); }},
        {"\"C\" (the button)",
         [] { QTest::mouseClick(window()->button(vornel::Control::btnClear), Qt::LeftButton); },
         [] { core().form->click(vornel::Control::btnClear); }},
    };
    return list;
}

// A total closes the tape: the Undo before the next run opens it again.
void reopen(vornel::Form& form)
{
    if (form.calculator().TapeClosed)
        form.Undo1Click();
}

double windowCommand(const Command& command, long lines)
{
    vornel::Form& form = window()->form();
    QWidget* entry = window()->entryField();
    return measure(
        15,
        [&] {
            reopen(form);
            fillTape(form, lines);
            QTest::keyClicks(entry, QStringLiteral("12.5"));
            paintPending();
        },
        [&] {
            command.inWindow();
            paintPending();
        });
}

double coreCommand(const Command& command, long lines)
{
    vornel::Form& form = *core().form;
    return measure(
        15,
        [&] {
            reopen(form);
            fillTape(form, lines);
            core().typeAll("12.5");
        },
        command.inCore);
}

std::string amountColumn(long lines)
{
    std::string text;
    for (long i = 0; i < lines; ++i)
        text += std::to_string(i % 1000) + ".25\n";
    return text;
}

// Paste amounts of `lines` amounts onto an empty tape, by the menu item, repainted.
double windowPaste(long lines)
{
    vornel::Form& form = window()->form();
    QGuiApplication::clipboard()->setText(QString::fromStdString(amountColumn(lines)));
    return measure(
        3,
        [&] {
            fillTape(form, 0);
            paintPending();
        },
        [&] {
            window()->menuAction(vornel::MenuItem::PasteAmounts1)->trigger();
            paintPending();
        });
}

struct CoreClipboard : vornel::Clipboard {
    std::string text;
    std::string clipboardText() const override { return text; }
    void setClipboardText(const std::string& t) override { text = t; }
};

double corePaste(long lines)
{
    static CoreClipboard clipboard;
    clipboard.text = amountColumn(lines);
    vornel::Platform p = core().platform();
    p.clipboard = &clipboard;
    static vornel::Form pasting(p, vornel::kTapeViewRows);
    return measure(3, [&] { fillTape(pasting, 0); }, [&] { pasting.PasteAmounts1Click(); });
}

// File > Print preview until its first page is drawn on screen; the preview is then closed.
// The baseline: the core writing the same print into memory.
double windowPreview(long lines)
{
    vornel::Form& form = window()->form();
    return measure(
        3,
        [&] {
            fillTape(form, lines);
            paintPending();
        },
        [&] {
            QTimer::singleShot(0, [] {
                auto* preview =
                    qobject_cast<vornel::app::PrintPreview*>(QApplication::activeModalWidget());
                if (!preview) {
                    std::fprintf(stderr, "no preview\n");
                    return;
                }
                // The first page on screen: the view painted once.
                preview->view()->viewport()->repaint();
                preview->close();
            });
            window()->printPreviewAction()->trigger();
        });
}

// Every page of the preview found, as the preview does between the events, on a PDF printer of
// the default paper.
void allPreviewPages(long lines)
{
    vornel::Form& form = *core().form;
    fillTape(form, lines);
    vornel::app::PrintedText text;
    form.writeSystemPrint(text);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto start = Clock::now();
    vornel::app::PreviewPages pages(text, printer);
    while (pages.findMore(1000)) {
    }
    std::printf("every page of the preview found on %ld lines: %d pages in %.0f ms\n", lines,
                pages.count(),
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

double corePrint(long lines)
{
    vornel::Form& form = *core().form;
    return measure(
        3, [&] { fillTape(form, lines); },
        [&] {
            vornel::app::PrintedText text;
            form.writeSystemPrint(text);
        });
}

void printGrowth(const char* what, const std::vector<long>& sizes, const std::vector<double>& ours,
                 const std::vector<double>& base)
{
    std::printf("\n%s\n%12s %12s %10s %12s %10s\n", what, "lines", "window ms", "growth", "core ms",
                "window/core");
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        char growth[32] = "-";
        if (i > 0)
            std::snprintf(growth, sizeof growth, "%.2f x", ours[i] / ours[i - 1]);
        std::printf("%12ld %12.3f %10s %12.3f %10.2f\n", sizes[i], ours[i], growth, base[i],
                    ours[i] / base[i]);
    }
    std::printf("%ld lines against %ld: window %.2f x, core %.2f x\n", sizes.back(), sizes.front(),
                ours.back() / ours.front(), base.back() / base.front());
}

// The window's and the core's times of a command at each size, printed with their growth.
void runSizes(const char* what, const std::vector<long>& sizes,
              const std::function<double(long)>& inWindow,
              const std::function<double(long)>& inCore)
{
    std::vector<double> ours, base;
    for (long n : sizes) {
        ours.push_back(inWindow(n));
        base.push_back(inCore(n));
    }
    printGrowth(what, sizes, ours, base);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool all = args.size() < 2;
    if (all || args.contains(QStringLiteral("commit"))) {
        const std::vector<long>& sizes = vornel::bench::kTapeSizes;
        for (const Command& command : commands()) {
            const std::string title = std::string("In the window: ") + command.name +
                                      ", repaint included (goal: 10M within 1.5 x of 10k)";
            runSizes(
                title.c_str(), sizes, [&](long n) { return windowCommand(command, n); },
                [&](long n) { return coreCommand(command, n); });
        }
    }
    const std::vector<long> upToMillion{10'000, 100'000, 1'000'000};
    if (all || args.contains(QStringLiteral("paste")))
        runSizes("Paste amounts (goal: window/core <= 1.5, 1M lines <= 3 s)", upToMillion,
                 windowPaste, corePaste);
    if (all || args.contains(QStringLiteral("preview")))
        runSizes("Print preview until the first page is shown (goal: <= 500 ms at 1M lines); "
                 "baseline: the core writing the print into memory",
                 upToMillion, windowPreview, corePrint);
    if (all || args.contains(QStringLiteral("preview")))
        allPreviewPages(upToMillion.back());
    return 0;
}
