// Speed and memory of tape files.
//
// Load: the Load command end to end (read, lines with their facts into the tape's blocks,
// pending operator, recalculation, selection) against the floor of a load, a tight loader
// written in C that reads the same file in chunks, finds the line ends, keeps one array of the
// lines' offsets and reads each amount in fixed point. Save: the Save command against writing
// the same bytes with one write and fsync. Both at 10,000 to 10,000,000 lines; the two sides
// take turns within every round, each round's ratio is taken within the round, and the medians
// are printed with how each side's time grows per ten times the lines.
//
// Memory: the peak resident memory of a program that loads a tape file of one 2 GB line and
// one of 80,000,000 short lines, each in a new process of its own (its ru_maxrss), against
// 1.25 times the file and 64 MB.
//
// Arguments: --rounds=N for the rounds of every size, --lines=N for one size only, --no-memory
// to leave the memory out. The children run it as --load-alone=PATH --lines=N.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "core/tapefile.h"
#include "fake_platform.h"

using namespace vornel;

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 18;

// ---- The floor: a tight loader in C. ----

struct FloorResult {
    std::size_t lines;
    long long cents; // the sum of the amounts, so that none of the reading is left out
};

// The amount of a line as whole cents: blanks, a sign, digits, a point and two decimals.
inline long long fixedPointCents(const char* p, const char* e)
{
    while (p < e && *p == ' ')
        ++p;
    const bool negative = p < e && *p == '-';
    if (negative)
        ++p;
    long long v = 0;
    while (p < e && *p >= '0' && *p <= '9')
        v = v * 10 + (*p++ - '0');
    int decimals = 0;
    if (p < e && *p == '.')
        for (++p; p < e && decimals < 2 && *p >= '0' && *p <= '9'; ++decimals)
            v = v * 10 + (*p++ - '0');
    for (; decimals < 2; ++decimals)
        v *= 10;
    return negative ? -v : v;
}

// The file read in chunks into one buffer; a line ends at a CR, an LF right after it belongs
// to the line end, a byte 26 ends the data, and the last line needs no line end. The offset of
// every line's start goes into one array that doubles when full.
FloorResult floorLoad(const char* path)
{
    FloorResult r{0, 0};
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return r;
    struct stat st;
    ::fstat(fd, &st);
    std::size_t cap = std::min<std::size_t>(kChunk, static_cast<std::size_t>(st.st_size) + 1);
    char* buf = static_cast<char*>(std::malloc(cap));
    std::size_t startsCap = 1024;
    auto* starts = static_cast<std::uint64_t*>(std::malloc(startsCap * sizeof(std::uint64_t)));
    std::size_t have = 0, pos = 0;
    std::uint64_t base = 0;
    bool skipLf = false, ended = false;
    auto addLine = [&](std::size_t begin, std::size_t end) {
        if (r.lines == startsCap) {
            startsCap *= 2;
            starts = static_cast<std::uint64_t*>(
                std::realloc(starts, startsCap * sizeof(std::uint64_t)));
        }
        starts[r.lines++] = base + begin;
        r.cents += fixedPointCents(buf + begin, buf + end);
    };
    while (true) {
        if (pos > 0) {
            std::memmove(buf, buf + pos, have - pos);
            base += pos;
            have -= pos;
            pos = 0;
        }
        if (have == cap) {
            cap *= 2;
            buf = static_cast<char*>(std::realloc(buf, cap));
        }
        const ssize_t got = ::read(fd, buf + have, cap - have);
        std::size_t dataEnd = have + static_cast<std::size_t>(got > 0 ? got : 0);
        if (got <= 0)
            ended = true;
        if (const char* z = static_cast<const char*>(std::memchr(buf + have, 26, dataEnd - have))) {
            dataEnd = static_cast<std::size_t>(z - buf);
            ended = true;
        }
        have = dataEnd;
        if (skipLf && pos < dataEnd) {
            if (buf[pos] == '\n')
                ++pos;
            skipLf = false;
        }
        while (const char* cr =
                   static_cast<const char*>(std::memchr(buf + pos, '\r', dataEnd - pos))) {
            const auto end = static_cast<std::size_t>(cr - buf);
            addLine(pos, end);
            pos = end + 1;
            if (pos < dataEnd) {
                if (buf[pos] == '\n')
                    ++pos;
            } else {
                skipLf = true;
            }
        }
        if (ended) {
            if (pos < dataEnd)
                addLine(pos, dataEnd);
            break;
        }
    }
    ::close(fd);
    std::free(buf);
    std::free(starts);
    return r;
}

// ---- The files. ----

// A tape line as the calculator writes it in mode "2": the amount right-aligned in 22
// characters, a blank and the mark.
std::size_t tapeLine(char* out, long long cents, char mark)
{
    char digits[24];
    int n = 0;
    const bool negative = cents < 0;
    unsigned long long v = static_cast<unsigned long long>(negative ? -cents : cents);
    for (int d = 0; d < 3 || v > 0; ++d) {
        if (d == 2)
            digits[n++] = '.';
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    if (negative)
        digits[n++] = '-';
    std::memset(out, ' ', 22);
    for (int k = 0; k < n; ++k)
        out[21 - k] = digits[k];
    out[22] = ' ';
    out[23] = mark;
    out[24] = '\r';
    out[25] = '\n';
    return 26;
}

// Line i: the amount i % 100,000 cents (0.00 to 999.99) under "+" and "-" in turn, and every
// thousand lines a "*" and a "/", by amounts that are never zero, so that the recalculation
// goes through the whole tape.
// The first amount is `first` cents.
void writeAmountFile(const std::string& path, std::size_t lines, long long first = 0)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string piece;
    piece.reserve(kChunk + 64);
    char line[32];
    for (std::size_t i = 0; i < lines; ++i) {
        const char mark = i % 1000 == 997 ? '*' : i % 1000 == 998 ? '/' : "+-"[i % 2];
        piece.append(line,
                     tapeLine(line, i == 0 ? first : static_cast<long long>(i % 100000), mark));
        if (piece.size() >= kChunk || i + 1 == lines) {
            if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
                std::fprintf(stderr, "short write of %s\n", path.c_str());
            piece.clear();
        }
    }
    ::close(fd);
}

void writeOneLine(const std::string& path, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string piece(kChunk, 'x');
    for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<char>('a' + i % 26);
    for (std::size_t w = 0; w < size; w += piece.size()) {
        const std::size_t n = std::min(piece.size(), size - w);
        if (::write(fd, piece.data(), n) != static_cast<ssize_t>(n))
            std::fprintf(stderr, "short write of %s\n", path.c_str());
    }
    ::close(fd);
}

std::size_t fileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// ---- Timing. ----

// The wall-clock time and the time this thread ran, of one call, and the pages it touched for
// the first time (its minor page faults), which a load of a tape kept beside the last one pays
// for every page of its lines.
struct Times {
    double wall, cpu;
    long freshPages;
};

long minorFaults()
{
    struct rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double threadSeconds()
{
    timespec t;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Times timesOf(const std::function<void()>& f)
{
    const long f0 = minorFaults();
    const double c0 = threadSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), threadSeconds() - c0,
            minorFaults() - f0};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each side's time of every round and the ratio of the two within the round, so that a busy
// moment of the machine falls on both sides of one ratio; by the clock the table goes by, and
// the ratio by the other clock beside it.
struct Rounds {
    std::vector<double> ours, baseline, ratios, otherRatios, oursPages, baselinePages;
    double ratio() const { return median(ratios); }
    double lowest() const { return *std::min_element(ratios.begin(), ratios.end()); }
    double highest() const { return *std::max_element(ratios.begin(), ratios.end()); }
};

// The load costs the processor alone (the file is cached): it goes by the time the thread ran,
// which leaves out the moments that the machine's other work took the processor. The save
// waits for the disk, which is its cost: it goes by the wall clock.
enum class Clock { Thread, Wall };

// `rounds` rounds of both sides, each run `reps` times a round; the sides take turns going
// first. One unmeasured run of each first, so that the file is cached and the heap grown.
Rounds measure(int rounds, int reps, Clock clock, const std::function<void()>& ours,
               const std::function<void()>& baseline)
{
    auto many = [reps](const std::function<void()>& f) {
        return [&f, reps] {
            for (int k = 0; k < reps; ++k)
                f();
        };
    };
    const std::function<void()> o = many(ours), b = many(baseline);
    baseline();
    ours();
    Rounds r;
    for (int round = 0; round < rounds; ++round) {
        Times to, tb;
        if (round % 2) {
            to = timesOf(o);
            tb = timesOf(b);
        } else {
            tb = timesOf(b);
            to = timesOf(o);
        }
        const bool wall = clock == Clock::Wall;
        r.ours.push_back((wall ? to.wall : to.cpu) / reps);
        r.baseline.push_back((wall ? tb.wall : tb.cpu) / reps);
        r.ratios.push_back(wall ? to.wall / tb.wall : to.cpu / tb.cpu);
        r.otherRatios.push_back(wall ? to.cpu / tb.cpu : to.wall / tb.wall);
        r.oursPages.push_back(static_cast<double>(to.freshPages) / reps);
        r.baselinePages.push_back(static_cast<double>(tb.freshPages) / reps);
    }
    return r;
}

struct SizeResult {
    std::size_t lines;
    Rounds load, save;
};

SizeResult measureSize(const std::string& dir, std::size_t lines, int rounds)
{
    // Two files that differ in their first line, loaded in turn, so that every load replaces
    // the tape with another one, as a user's does.
    const std::string path = dir + "/tape.tap";
    const std::string other = dir + "/other.tap";
    writeAmountFile(path, lines);
    writeAmountFile(other, lines, 1);
    const int reps = static_cast<int>(std::max<std::size_t>(1, 1000000 / lines));
    SizeResult result{lines, {}, {}};

    long long sink = 0;
    testing::FakePlatform p;
    int loads = 0, floors = 0;
    result.load = measure(
        rounds, reps, Clock::Thread,
        [&] {
            p.fileAnswers.push_back(loads++ % 2 ? other : path);
            p.form->LoadButtonClick();
        },
        [&] { sink += floorLoad((floors++ % 2 ? other : path).c_str()).cents; });
    if (p.form->tape().count() != lines || floorLoad(path.c_str()).lines != lines)
        std::fprintf(stderr, "load gave %zu lines, the floor %zu, of %zu\n", p.form->tape().count(),
                     floorLoad(path.c_str()).lines, lines);

    // The save writes a tape of its own, read before the clock runs, so that it does not rest
    // on the load's.
    Tape saved;
    readTapeFile(path, saved);
    std::string bytes(fileSize(path), '\0');
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::fprintf(stderr, "short read of %s\n", path.c_str());
        ::close(fd);
    }
    const std::string out = dir + "/saved.tap";
    const std::string plain = dir + "/plain.tap";
    result.save = measure(
        rounds, 1, Clock::Wall, [&] { vornel::writeTapeFile(out, saved); },
        [&] {
            const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                std::fprintf(stderr, "short write\n");
            ::fsync(fd);
            ::close(fd);
        });
    std::printf("  (%zu lines: accumulator %.2Lf, floor checksum %lld)\n", lines,
                p.form->calculator().Accumulator, sink);
    std::remove(out.c_str());
    std::remove(plain.c_str());
    std::remove(path.c_str());
    std::remove(other.c_str());
    return result;
}

void printTable(const char* what, const char* baseline, double goal, const char* clock,
                const char* otherClock, const std::vector<SizeResult>& sizes,
                Rounds SizeResult::* side)
{
    std::printf("\n%s against %s, by %s (goal: ratio <= %.1f)\n", what, baseline, clock, goal);
    std::printf("%12s %11s %11s %7s %13s %8s %22s\n", "lines", "ours ms", "baseline ms", "ratio",
                "rounds' range", otherClock, "growth per 10x");
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const Rounds& r = sizes[k].*side;
        const double ours = median(r.ours), base = median(r.baseline);
        char growth[64] = "";
        if (k > 0) {
            const Rounds& before = sizes[k - 1].*side;
            std::snprintf(growth, sizeof growth, "%.1fx (baseline %.1fx)",
                          ours / median(before.ours), base / median(before.baseline));
        }
        std::printf("%12zu %11.3f %11.3f %7.2f %6.2f..%-6.2f %8.2f %22s\n", sizes[k].lines,
                    ours * 1e3, base * 1e3, r.ratio(), r.lowest(), r.highest(),
                    median(r.otherRatios), growth);
    }
    // The pages each side touched for the first time, which cost the kernel's time in the
    // thread's: memory that a side gives back and takes again is touched once.
    for (const SizeResult& size : sizes) {
        const Rounds& r = size.*side;
        const double ours = median(r.oursPages), base = median(r.baselinePages);
        const double perLine = 4096.0 / static_cast<double>(size.lines);
        std::printf(
            "%12zu fresh pages a run: ours %.0f (%.1f bytes a line), baseline %.0f (%.1f)\n",
            size.lines, ours, ours * perLine, base, base * perLine);
    }
}

// Loads the file through the Load command, as the program of a child: true when it gave the
// lines expected.
bool loadAlone(const std::string& path, std::size_t expectedLines)
{
    testing::FakePlatform p;
    p.fileAnswers.push_back(path);
    p.form->LoadButtonClick();
    return p.form->tape().count() == expectedLines;
}

// The peak resident memory of a new process that loads the file: this program run again, so
// that nothing of this process's heap counts.
void peakOfLoad(const std::string& what, const std::string& path, std::size_t expectedLines)
{
    const std::size_t size = fileSize(path);
    std::fflush(stdout);
    const std::string pathArgument = "--load-alone=" + path;
    const std::string linesArgument = "--lines=" + std::to_string(expectedLines);
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* const args[] = {const_cast<char*>("tapefile_bench"),
                              const_cast<char*>(pathArgument.c_str()),
                              const_cast<char*>(linesArgument.c_str()), nullptr};
        ::execv("/proc/self/exe", args);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
    const double fileMb = static_cast<double>(size) / (1 << 20);
    const double goalMb = 1.25 * fileMb + 64;
    std::printf("%-24s file %8.1f MB  peak RSS %8.1f MB  = %.3f x file  goal <= %.1f MB  %s%s\n",
                what.c_str(), fileMb, peakMb, peakMb / fileMb, goalMb,
                peakMb <= goalMb ? "met" : "NOT MET",
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  (the load failed)");
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 0;
    std::size_t onlyLines = 0;
    bool memory = true;
    std::string loadAlonePath;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--lines=", 8) == 0)
            onlyLines = static_cast<std::size_t>(std::max(1, std::atoi(argv[i] + 8)));
        else if (std::strcmp(argv[i], "--no-memory") == 0)
            memory = false;
        else if (std::strncmp(argv[i], "--load-alone=", 13) == 0)
            loadAlonePath = argv[i] + 13;
    if (!loadAlonePath.empty())
        return loadAlone(loadAlonePath, onlyLines) ? 0 : 1;
    char dirTemplate[] = "/tmp/vornel-bench-XXXXXX";
    const std::string dir = ::mkdtemp(dirTemplate);

    std::vector<SizeResult> sizes;
    const std::size_t counts[] = {10000, 100000, 1000000, 10000000};
    const int defaultRounds[] = {21, 21, 11, 5};
    if (onlyLines)
        sizes.push_back(measureSize(dir, onlyLines, rounds ? rounds : 11));
    for (int k = 0; k < 4 && !onlyLines; ++k)
        sizes.push_back(measureSize(dir, counts[k], rounds ? rounds : defaultRounds[k]));
    printTable("Load command", "the floor (a tight C loader)", 1.5, "thread time", "wall", sizes,
               &SizeResult::load);
    printTable("Save command", "one write and fsync", 2.0, "wall clock", "thread", sizes,
               &SizeResult::save);

    if (memory) {
        std::printf("\nPeak memory of a load (child processes)\n");
        const std::string oneLine = dir + "/one-line.tap";
        writeOneLine(oneLine, std::size_t{2000} << 20);
        peakOfLoad("one 2 GB line", oneLine, 1);
        std::remove(oneLine.c_str());
        const std::string shortLines = dir + "/short-lines.tap";
        writeAmountFile(shortLines, 80000000);
        peakOfLoad("80,000,000 short lines", shortLines, 80000000);
        std::remove(shortLines.c_str());
    }
    ::rmdir(dir.c_str());
    return 0;
}
