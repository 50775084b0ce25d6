// Speed of tape files: a load of 1,000,000 amount lines (read, append, restore the state,
// recalculate, select) against reading the same file and parsing each amount with strtold, and
// a save against writing the same bytes with one write and fsync. The two sides of each take
// turns in every round; prints the median of the rounds' ratios. The number of rounds may be
// given as the argument.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/tapefile.h"
#include "fake_platform.h"

using namespace vornel;

namespace {

double secondsOf(const std::function<void()>& f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each side's time of every round and the ratio of the two within the round, so that a busy
// moment of the machine falls on both sides of one ratio.
struct Rounds {
    std::vector<double> ours, baseline, ratios;
    void add(double o, double b)
    {
        ours.push_back(o);
        baseline.push_back(b);
        ratios.push_back(o / b);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    char dirTemplate[] = "/tmp/vornel-bench-XXXXXX";
    std::string dir = ::mkdtemp(dirTemplate);
    std::string path = dir + "/million.tap";
    std::string bytes;
    {
        char line[64];
        for (int i = 0; i < 1000000; ++i) {
            int n = std::snprintf(line, sizeof line, "%22.2f %c\r\n", (i % 100000) / 100.0,
                                  "+-*/"[i % 4 == 2 ? 0 : i % 4]);
            bytes.append(line, static_cast<std::size_t>(n));
        }
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // Baseline of the load: the file read whole, each line's amount parsed with strtold.
    long double sink = 0;
    auto baseLoad = [&] {
        int fd = ::open(path.c_str(), O_RDONLY);
        std::string buf(bytes.size(), '\0');
        std::size_t got = 0;
        while (got < buf.size()) {
            ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        const char* p = buf.c_str();
        while (*p) {
            char* end;
            sink += std::strtold(p, &end);
            const char* cr = std::strchr(end, '\r');
            if (!cr)
                break;
            p = cr + 2;
        }
    };
    // The load command: read, append, restore the state, recalculate, select.
    testing::FakePlatform p;
    auto load = [&] {
        p.fileAnswers.push_back(path);
        p.form->LoadButtonClick();
    };

    // The save writes a tape of its own, read from the file before the clock runs, so that it
    // does not rest on a load having run.
    Tape saved;
    readTapeFile(path, saved);
    const std::string out = dir + "/saved.tap";
    const std::string plain = dir + "/plain.tap";
    auto baseSave = [&] {
        int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::fprintf(stderr, "short write\n");
        ::fsync(fd);
        ::close(fd);
    };
    auto save = [&] { writeTapeFile(out, saved); };

    Rounds loads, saves;
    // One round of each, unmeasured, so that the file is cached and the heap grown for both.
    baseLoad();
    load();
    for (int r = 0; r < rounds; ++r) {
        // The two sides take turns going first.
        if (r % 2) {
            const double o = secondsOf(load);
            loads.add(o, secondsOf(baseLoad));
        } else {
            const double b = secondsOf(baseLoad);
            loads.add(secondsOf(load), b);
        }
    }
    if (p.form->tape().count() != 1000000)
        std::fprintf(stderr, "load gave %zu lines\n", p.form->tape().count());
    baseSave();
    save();
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            const double o = secondsOf(save);
            saves.add(o, secondsOf(baseSave));
        } else {
            const double b = secondsOf(baseSave);
            saves.add(secondsOf(save), b);
        }
    }

    std::printf("tape file of %zu bytes, 1,000,000 lines; %d interleaved rounds, medians\n",
                bytes.size(), rounds);
    std::printf("load:  %.3f s   baseline read+strtold: %.3f s   ratio %.2f (goal <= 1.2), "
                "rounds' ratios %.2f .. %.2f\n",
                median(loads.ours), median(loads.baseline), median(loads.ratios),
                *std::min_element(loads.ratios.begin(), loads.ratios.end()),
                *std::max_element(loads.ratios.begin(), loads.ratios.end()));
    std::printf("save:  %.3f s   baseline write+fsync:  %.3f s   ratio %.2f (goal <= 2.0), "
                "rounds' ratios %.2f .. %.2f\n",
                median(saves.ours), median(saves.baseline), median(saves.ratios),
                *std::min_element(saves.ratios.begin(), saves.ratios.end()),
                *std::max_element(saves.ratios.begin(), saves.ratios.end()));
    std::printf("(accumulator %.2Lf, checksum %.2Lf)\n", p.form->calculator().Accumulator, sink);
    std::string rm = "rm -rf " + dir;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
