// What the journal adds to each command in the core, and what reopening a journal costs.
//
// Commands: a committed amount, a subtotal, a total, "C", an Edit in the middle of the tape, Undo
// and Redo, each on two windows' cores with the same tape of 10k to 10M lines, one with a journal
// in a folder on the disk and one without. The rounds take the two by turns, each starting with
// the other, and every command is timed alone; prints the medians, the median of the per-round
// differences (goal: at most 2 us more per command) and the growth of the journaled time per ten
// times the lines.
//
// Reopen: a journal of a session that keyed 1M amounts one by one, and a journal of a session
// whose 1M-line tape was loaded before it opened, each read and rebuilt onto an empty tape,
// against loading the same tape from its .tap file (goal: at most 1.2 times); each reopened at
// once as the window starts (`vornel --reopen`) and once the journal has listed its folder.
//
// Usage: journal_bench [commands|reopen] [--sizes=10000,100000,...] [--rounds=N]
//                      [--reopen-lines=N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "by_turns.h"
#include "calculator_hook.h"
#include "core/form.h"
#include "core/journal/record_format.h"
#include "core/journal/session.h"
#include "core/tapefile.h"
#include "fake_platform.h"
#include "tape_sizes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vornel::Form;
using vornel::Tape;
using vornel::bench::median;
using vornel::bench::middleAmountLine;
using vornel::testing::FakePlatform;
using vornel::testing::typing;

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// A folder of the bench's own on the disk (not a memory file system: the journal's pages are
// written back as they would be), removed at the end.
class Folder {
public:
    Folder()
    {
        const char* tmp = std::getenv("VORNEL_BENCH_DIR");
        std::string pattern = std::string(tmp ? tmp : "/var/tmp") + "/vornel-journal-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("journal_bench: mkdtemp");
            std::exit(1);
        }
        m_path = pattern;
    }
    ~Folder() { fs::remove_all(m_path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A tape as the calculator writes it in mode "2": amount lines, a subtotal block after every
// thousand amounts, worked out by a recalculation; the tape is open, "+" pending.
void fillTape(Form& form, long lines)
{
    Tape& t = form.tape();
    std::mt19937_64 random(11);
    long amounts = 0;
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(lines));
    while (static_cast<long>(texts.size()) < lines) {
        const auto cents = static_cast<vornel::Amount>(random() % 1000000);
        ++amounts;
        texts.push_back(
            vornel::FormatTapeLine('+', cents / 100, vornel::PrecisionMode::TwoDecimals));
        if (amounts % 1000 == 0) {
            texts.emplace_back(vornel::kSubtotalRule);
            texts.emplace_back("");
        }
    }
    texts.resize(static_cast<std::size_t>(lines));
    t.appendLines({texts.begin(), texts.end()});
    form.RecalcTape();
    vornel::CalculatorState pending = form.calculator();
    pending.PendingOp = vornel::Operator::Plus;
    vornel::setCalculatorState(form, pending);
    t.setTop(std::max(0L, lines - 5));
}

// One side of the comparison: a core with its tape, and its journal or none.
struct Side {
    explicit Side(long lines, const std::string* folder)
    {
        fillTape(*platform.form, lines);
        if (folder) {
            journal = std::make_unique<vornel::journal::Session>(*folder);
            platform.form->setJournal(journal.get());
            // The snapshot of the tape is durable before the clock runs.
            journal->waitDurable(std::chrono::seconds(60));
        }
    }
    ~Side()
    {
        if (journal) {
            platform.form->endJournal();
            journal->close();
        }
    }
    FakePlatform platform;
    std::unique_ptr<vornel::journal::Session> journal;
};

// A command: `prepare` sets it up, `command` is timed, `after` brings the tape back as it was;
// the last two unclocked.
struct Command {
    const char* name;
    std::function<void(FakePlatform&)> prepare;
    std::function<void(FakePlatform&)> command;
    std::function<void(FakePlatform&)> after;
};

void undo(FakePlatform& p)
{
    p.form->Undo1Click();
    p.entry.setText("");
}

void commit(FakePlatform& p)
{
    p.typeAll("12.5");
    p.type('+');
}

const std::vector<Command>& commands()
{
    static const std::vector<Command> all = {
        {"commit an amount", [](FakePlatform& p) { p.typeAll("12.5"); },
         [](FakePlatform& p) { p.type('+'); }, undo},
        {"subtotal", [](FakePlatform& p) { p.typeAll("7.25"); },
         [](FakePlatform& p) { p.form->btnEqualsClick(); }, undo},
        {"total", [](FakePlatform& p) { p.typeAll("3"); },
         [](FakePlatform& p) { p.form->ItogButtonClick(); }, undo},
        {"\"C\"", [](FakePlatform& p) { p.typeAll("5"); },
         [](FakePlatform& p) { p.form->btnClearClick(); }, undo},
        {"Edit in the middle",
         [](FakePlatform& p) {
             p.form->tape().select(middleAmountLine(p.form->tape()));
             p.showings.push_back(typing("7.25+"));
         },
         [](FakePlatform& p) { p.form->EditButtonClick(); }, undo},
        {"Undo of a commit", commit, [](FakePlatform& p) { p.form->Undo1Click(); },
         [](FakePlatform& p) { p.entry.setText(""); }},
        {"Redo of a commit",
         [](FakePlatform& p) {
             commit(p);
             p.form->Undo1Click();
         },
         [](FakePlatform& p) { p.form->Redo1Click(); }, undo},
    };
    return all;
}

struct Timing {
    double plain = 0;
    double journaled = 0;
    double extra = 0; // the median of the per-round differences
};

// The rounds take both sides by turns; a long command (an Edit on a large tape) runs fewer
// rounds once they have taken their time.
Timing compare(const Command& c, Side& plain, Side& journaled, int rounds)
{
    const auto once = [&c](Side& s) {
        c.prepare(s.platform);
        const std::size_t depth = s.platform.form->history().undoDepth();
        const auto start = Clock::now();
        c.command(s.platform);
        const double us = microseconds(Clock::now() - start);
        if (s.platform.form->history().undoDepth() == depth && std::strncmp(c.name, "Undo", 4)) {
            std::fprintf(stderr, "journal_bench: %s made no undo step\n", c.name);
            std::exit(1);
        }
        c.after(s.platform);
        return us;
    };
    const vornel::bench::ByTurns t = vornel::bench::byTurns(
        rounds, 21, std::chrono::seconds(4), [&] { return once(journaled); },
        [&] { return once(plain); });
    return {t.baselineMedian(), t.oursMedian(), t.medianDifference()};
}

void runCommands(const std::vector<long>& sizes, int rounds)
{
    const Folder folder;
    std::vector<std::vector<Timing>> all(commands().size());
    for (long lines : sizes) {
        Side plain(lines, nullptr);
        Side journaled(lines, &folder.path());
        for (std::size_t k = 0; k < commands().size(); ++k)
            all[k].push_back(compare(commands()[k], plain, journaled, rounds));
        if (std::optional<std::string> e = journaled.journal->takeError())
            std::fprintf(stderr, "journal_bench: %s\n", e->c_str());
    }
    std::printf("The journal's cost per command in the core (median of interleaved rounds; goal: "
                "at most 2 us more)\n");
    std::printf("%-20s %9s %12s %12s %10s %8s %8s\n", "command", "lines", "without us",
                "journal us", "extra us", "ratio", "growth");
    double worst = 0;
    for (std::size_t k = 0; k < commands().size(); ++k) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const Timing& t = all[k][i];
            const std::string growth =
                vornel::bench::growthText(t.journaled, i > 0 ? all[k][i - 1].journaled : 0);
            std::printf("%-20s %9ld %12.2f %12.2f %10.2f %8.2f %8s\n", commands()[k].name, sizes[i],
                        t.plain, t.journaled, t.extra, t.journaled / t.plain, growth.c_str());
            // An Edit on a large tape takes milliseconds, which hide the journal's
            // microseconds in their noise: its ratio tells.
            if (t.plain < 100)
                worst = std::max(worst, t.extra);
        }
    }
    std::printf("most extra per command of those under 100 us: %.2f us (goal <= 2 us)\n", worst);
}

// The one journal file of a session that ended in `folder`.
std::string journalFile(const std::string& folder)
{
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".journal")
            return e.path().string();
    std::fprintf(stderr, "journal_bench: no journal in %s\n", folder.c_str());
    std::exit(1);
}

// A folder that holds only a copy of `journal`, as the next window finds it.
void holdOnly(const std::string& folder, const std::string& journal)
{
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    fs::copy_file(journal, fs::path(folder) / fs::path(journal).filename());
}

// Both commands end to end in a core whose journal is on, as the program runs them: the journal
// opened (unclocked) on a folder that holds the session to reopen, then Load of the .tap file or
// Reopen last tape, which reads the session's file, rebuilds it and journals the tape it gives.
void runReopen(long lines, int rounds)
{
    const Folder work;
    const std::string keyed = work.path() + "/keyed", loaded = work.path() + "/loaded",
                      crashed = work.path() + "/crashed", scratch = work.path() + "/scratch";
    const std::string tapFile = work.path() + "/tape.tap";
    {
        FakePlatform tap;
        fillTape(*tap.form, lines);
        vornel::writeTapeFile(tapFile, tap.form->tape());
    }
    // A session that keyed the amounts one by one, with a subtotal after every thousand, and
    // closed its window; the same killed before its close; a session that loaded the tape.
    for (const std::string* folder : {&keyed, &crashed, &loaded}) {
        fs::create_directory(*folder);
        fs::permissions(*folder, fs::perms::owner_all);
        vornel::journal::Session journal(*folder);
        FakePlatform p;
        p.form->setJournal(&journal);
        if (folder == &loaded) {
            p.fileAnswers.push_back(tapFile);
            p.form->LoadButtonClick();
        } else {
            for (long i = 0; static_cast<long>(p.form->tape().count()) < lines; ++i) {
                p.typeAll(std::to_string(i % 10000) + ".25");
                p.type((i + 1) % 1000 == 0 ? '\r' : '+');
            }
        }
        if (folder == &crashed) {
            journal.crash(std::chrono::seconds(300));
        } else {
            p.form->endJournal();
            journal.close();
        }
    }
    const std::string keyedFile = journalFile(keyed), loadedFile = journalFile(loaded),
                      crashedFile = journalFile(crashed);

    const auto timedCommand = [&](const std::string& journal,
                                  const std::function<void(FakePlatform&)>& command,
                                  bool listedFirst) {
        holdOnly(scratch, journal);
        FakePlatform p;
        vornel::journal::Session session(scratch);
        p.form->setJournal(&session);
        if (listedFirst && !session.waitIdle(std::chrono::seconds(60)))
            std::fprintf(stderr, "journal_bench: the folder was not listed in a minute\n");
        const auto start = Clock::now();
        command(p);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (p.form->tape().count() < static_cast<std::size_t>(lines) - 1)
            std::fprintf(stderr, "journal_bench: the tape has %zu lines\n", p.form->tape().count());
        session.crash(std::chrono::seconds(0));
        return ms;
    };
    const auto load = [&](FakePlatform& p) {
        p.fileAnswers.push_back(tapFile);
        p.form->LoadButtonClick();
    };
    const auto reopen = [](FakePlatform& p) { p.form->ReopenLast1Click(); };
    // Reopen as the window's start-up reopens (`vornel --reopen`), before the journal has
    // listed its folder, and as a user reopens a moment after the window shows, once it has.
    struct Case {
        const char* name;
        std::string file;
        bool listedFirst;
        std::vector<double> ms;
    } cases[] = {{"Load of the .tap file", "", false, {}},
                 {"Reopen at once, amounts keyed one by one", keyedFile, false, {}},
                 {"Reopen at once, the same killed", crashedFile, false, {}},
                 {"Reopen at once, a session that loaded it", loadedFile, false, {}},
                 {"Reopen once listed, keyed one by one", keyedFile, true, {}},
                 {"Reopen once listed, the same killed", crashedFile, true, {}},
                 {"Reopen once listed, a session that loaded it", loadedFile, true, {}}};
    for (int i = 0; i < rounds; ++i)
        for (Case& c : cases)
            c.ms.push_back(c.file.empty() ? timedCommand(keyedFile, load, false)
                                          : timedCommand(c.file, reopen, c.listedFirst));
    std::printf("\nReopen last tape of a %ld-line session against Load of its .tap file (%.1f "
                "MB), median of %d rounds by turns (goal: at most 1.2 x)\n",
                lines, fs::file_size(tapFile) / 1e6, rounds);
    for (const Case& c : cases) {
        std::printf("%-46s %9.1f ms", c.name, median(c.ms));
        if (!c.file.empty())
            std::printf("  %5.2f x the load (journal %.1f MB)", median(c.ms) / median(cases[0].ms),
                        fs::file_size(c.file) / 1e6);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool commandsOnly = false, reopenOnly = false;
    std::vector<long> sizes = vornel::bench::kTapeSizes;
    int rounds = 400;
    long reopenLines = 1'000'000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "commands") == 0)
            commandsOnly = true;
        else if (std::strcmp(argv[i], "reopen") == 0)
            reopenOnly = true;
        else if (std::strncmp(argv[i], "--sizes=", 8) == 0)
            sizes = vornel::bench::parseSizes(argv[i] + 8);
        else if (std::strncmp(argv[i], "--reopen-lines=", 15) == 0)
            reopenLines = std::atol(argv[i] + 15);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::atoi(argv[i] + 9);
        else {
            std::fprintf(stderr, "usage: journal_bench [commands|reopen] [--sizes=N,...] "
                                 "[--rounds=N] [--reopen-lines=N]\n");
            return 2;
        }
    }
    if (!reopenOnly)
        runCommands(sizes, rounds);
    if (!commandsOnly)
        runReopen(reopenLines, 7);
    return 0;
}
