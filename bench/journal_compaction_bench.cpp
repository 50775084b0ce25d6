// The window's pause at a compaction of the journal: a committed amount whose record passes the
// compaction's bound, against the same command journaled without one, measured in the same run.
// Two ways: the snapshot of the whole state made on the window's thread (the lines encoded,
// then copied behind the new file's header), and as the session makes it, the lines frozen on
// the window's thread and the snapshot made on a thread of its own (started and waited for with
// the clock stopped, as the writer's thread makes it while the window goes on). On tapes of 10
// thousand to 1 million lines (the snapshot of 10 million lines takes more memory than the machines
// that run this have to spare); prints each one's time, its ratio to the command without a
// compaction and its growth per ten times the lines.
#include "ratio_reporter.h"

#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/form.h"
#include "core/journal/record_format.h"
#include "fake_platform.h"

namespace {

using vornel::Form;
using vornel::Tape;
using vornel::testing::FakePlatform;

const std::vector<long> kSizes = {10000, 100000, 1000000};

// Takes the records as a session does, keeping none; asks for a snapshot after every command
// when `compacting`, and builds the next file's start from it as Session::compact does.
class CountingJournal : public vornel::Journal {
public:
    void append(std::string payload) override { bytes += payload.size(); }
    bool wantsSnapshot() const override { return compacting; }
    void compact(std::string snapshot) override
    {
        std::string start = vornel::journal::header();
        vornel::journal::appendRecord(start, snapshot);
        benchmark::DoNotOptimize(start.data());
    }
    void compactLater(std::function<std::string()> make) override
    {
        if (!later) {
            compact(make());
            return;
        }
        made = std::move(make);
        // The writer's thread of the next file, which the session starts here.
        thread = std::thread([this] {
            std::string start = vornel::journal::header();
            vornel::journal::appendRecord(start, made());
            benchmark::DoNotOptimize(start.data());
        });
    }
    bool reopen(std::size_t, Tape&, vornel::journal::BesideLines&) override { return false; }
    void waitMade()
    {
        if (thread.joinable())
            thread.join();
        made = nullptr;
    }

    bool later = false;
    std::function<std::string()> made;
    std::thread thread;
    bool compacting = false;
    std::size_t bytes = 0;
};

struct Bench {
    FakePlatform platform;
    CountingJournal journal;
};

Bench& bench(long lines)
{
    static std::map<long, std::unique_ptr<Bench>> all;
    std::unique_ptr<Bench>& b = all[lines];
    if (!b) {
        b = std::make_unique<Bench>();
        Tape& t = b->platform.form->tape();
        std::mt19937_64 random(7);
        while (static_cast<long>(t.count()) < lines)
            t.append(vornel::FormatTapeLine('+', static_cast<vornel::Amount>(random() % 100000),
                                            vornel::PrecisionMode::TwoDecimals));
        b->platform.form->setJournal(&b->journal);
    }
    return *b;
}

void commit(benchmark::State& state, bool compacting, bool later)
{
    Bench& b = bench(state.range(0));
    Form& form = *b.platform.form;
    b.journal.compacting = compacting;
    b.journal.later = later;
    for (auto _ : state) {
        state.PauseTiming();
        b.platform.typeAll("12.5");
        state.ResumeTiming();
        b.platform.type('+');
        state.PauseTiming();
        b.journal.waitMade();
        b.journal.compacting = false;
        form.Undo1Click();
        b.journal.compacting = compacting;
        b.platform.entry.setText("");
        state.ResumeTiming();
    }
}

void registerAll()
{
    const auto sized = [](benchmark::internal::Benchmark* b) {
        for (long lines : kSizes)
            b->Arg(lines);
        b->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    sized(benchmark::RegisterBenchmark("baseline_commit_journaled",
                                       [](benchmark::State& s) { commit(s, false, false); }));
    sized(benchmark::RegisterBenchmark("compaction_on_the_window",
                                       [](benchmark::State& s) { commit(s, true, false); }));
    sized(benchmark::RegisterBenchmark("compaction_made_off_the_window",
                                       [](benchmark::State& s) { commit(s, true, true); }));
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    return vornel::bench::runWithRatios(
        argc, argv, [] {},
        [](const vornel::bench::RatioReporter& r) {
            std::printf("\nThe window's pause at a compaction (ratio to the command without one, "
                        "growth per 10x):\n");
            r.printGrowth("baseline_commit_journaled", "", kSizes, "ms");
            r.printGrowth("compaction_on_the_window", "baseline_commit_journaled", kSizes, "ms");
            r.printGrowth("compaction_made_off_the_window", "baseline_commit_journaled", kSizes,
                          "ms");
        });
}
