// Speed of tape files: a load of 1,000,000 amount lines (read, append, restore the state,
// recalculate, select) against reading the same file and parsing each amount with strtold, and
// a save against writing the same bytes with one write and fsync. Prints the ratios.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

#include "core/tapefile.h"
#include "fake_platform.h"

using namespace vornel;

namespace {

double seconds(const std::function<void()>& f, int repeats = 5)
{
    double best = 1e9;
    for (int r = 0; r < repeats; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main()
{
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

    // Baseline: the file read whole, each line's amount parsed with strtold.
    long double sink = 0;
    double baseLoad = seconds([&] {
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
    });

    testing::FakePlatform p;
    double load = seconds([&] {
        p.fileAnswers.push_back(path);
        p.form->LoadButtonClick();
    });
    if (p.form->tape().count() != 1000000)
        std::fprintf(stderr, "load gave %zu lines\n", p.form->tape().count());

    std::string out = dir + "/saved.tap";
    double baseSave = seconds([&] {
        int fd = ::open((dir + "/plain.tap").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::fprintf(stderr, "short write\n");
        ::fsync(fd);
        ::close(fd);
    });
    double save = seconds([&] { writeTapeFile(out, p.form->tape()); });

    std::printf("tape file of %zu bytes, 1,000,000 lines (best of 5)\n", bytes.size());
    std::printf("load:  %.3f s   baseline read+strtold: %.3f s   ratio %.2f (goal <= 1.5)\n", load,
                baseLoad, load / baseLoad);
    std::printf("save:  %.3f s   baseline write+fsync:  %.3f s   ratio %.2f (goal <= 2.0)\n", save,
                baseSave, save / baseSave);
    std::printf("(accumulator %.2Lf, checksum %.2Lf)\n", p.form->Accumulator, sink);
    std::string rm = "rm -rf " + dir;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
