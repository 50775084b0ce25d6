// Start-up: the time from starting the program until its main window has been painted, and the
// resident memory then, against a floor: the same window made of plain Qt widgets (push buttons, a
// line edit, radio buttons in group boxes, a list widget, the menu bar with the same menus) with
// the window's captions, places, sizes and fonts, in Qt's own style, painted once; what any
// program that shows this window pays. Started by turns in the same run under the offscreen
// platform. Timed as well: a bare Qt Widgets window of the same size with one text label (the
// least any window with text costs: its first text fills Qt's font database), an empty window, to
// show what the first text costs; the label window with six labels in the six fonts of the
// program's window, to show what its fonts cost; and the program's window drawn with its texts
// only (no bevel, frame or indicator), to show what its captions cost in any style. Prints the
// medians, the medians of the per-round ratios, and the goals: at most 1.05 times the floor, at
// most 30 MB resident. And the program with its journal on, as it starts unless told not to (its
// journal in a folder of the benchmark's own), against the program without: at most 1.02 times.
// With --xcb the programs run on the X display of $DISPLAY instead.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
struct Start {
    double ms = -1;
    long kb = -1;
};

// Spawns `program` (with one argument, or none) and waits until it reports its window shown.
Start timeToShown(const char* program, const char* argument)
{
    Start start;
    int fds[2];
    if (pipe(fds) != 0)
        return start;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    const auto begin = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return start;
    }
    close(fds[1]);
    char buf[64] = {};
    std::size_t got = 0;
    while (got < sizeof buf - 1) {
        const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        if (std::memchr(buf, '\n', got))
            break;
    }
    const auto shown = std::chrono::steady_clock::now();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (std::strncmp(buf, "shown ", 6) != 0)
        return start;
    start.ms = std::chrono::duration<double, std::milli>(shown - begin).count();
    start.kb = std::strtol(buf + 6, nullptr, 10);
    return start;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    const bool xcb = argc > 1 && std::strcmp(argv[1], "--xcb") == 0;
    if (xcb) {
        --argc;
        ++argv;
    }
    setenv("QT_QPA_PLATFORM", xcb ? "xcb" : "offscreen", 1);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 31;
    struct Side {
        const char* name;
        const char* program;
        const char* argument;
        std::vector<double> ms, mb;
    } sides[] = {
        {"vornel", VORNEL_STARTUP_WINDOW, nullptr, {}, {}},
        {"floor", VORNEL_STARTUP_FLOOR, nullptr, {}, {}},
        {"label window", VORNEL_STARTUP_MINIMAL, "label", {}, {}},
        {"empty window", VORNEL_STARTUP_MINIMAL, nullptr, {}, {}},
        {"six fonts", VORNEL_STARTUP_MINIMAL, "fonts", {}, {}},
        {"texts only", VORNEL_STARTUP_WINDOW, "texts", {}, {}},
        {"with journal", VORNEL_STARTUP_WINDOW, "journal", {}, {}},
    };
    // The journal's folder: on the disk, the benchmark's own, removed at the end.
    char state[] = "/var/tmp/vornel-startup-bench-XXXXXX";
    if (!mkdtemp(state)) {
        std::perror("startup_bench: mkdtemp");
        return 1;
    }
    setenv("XDG_STATE_HOME", state, 1);
    constexpr int kSides = static_cast<int>(std::size(sides));
    for (Side& s : sides) // warms the file cache
        timeToShown(s.program, s.argument);
    std::vector<double> floorRatios, labelRatios, memoryRatios, fontRatios, textRatios,
        journalRatios;
    for (int i = 0; i < runs; ++i) {
        Start got[kSides];
        // Each round starts with another of them, so that none always follows the same.
        for (int k = 0; k < kSides; ++k) {
            const int j = (i + k) % kSides;
            got[j] = timeToShown(sides[j].program, sides[j].argument);
            if (got[j].ms < 0) {
                std::fprintf(stderr, "startup_bench: %s did not report its window\n",
                             sides[j].name);
                return 1;
            }
        }
        for (int j = 0; j < kSides; ++j) {
            sides[j].ms.push_back(got[j].ms);
            sides[j].mb.push_back(got[j].kb / 1024.0);
        }
        floorRatios.push_back(got[0].ms / got[1].ms);
        labelRatios.push_back(got[0].ms / got[2].ms);
        memoryRatios.push_back(double(got[0].kb) / double(got[2].kb));
        fontRatios.push_back(got[4].ms / got[2].ms);
        textRatios.push_back(got[5].ms / got[2].ms);
        journalRatios.push_back(got[6].ms / got[0].ms);
    }
    const std::string removeState = std::string("rm -rf '") + state + "'";
    if (std::system(removeState.c_str()) != 0)
        std::fprintf(stderr, "startup_bench: %s was not removed\n", state);
    std::printf(
        "start-up until the window is painted (%s), medians of %d rounds on this machine:\n",
        xcb ? "X display" : "offscreen", runs);
    for (const Side& s : sides)
        std::printf("  %-12s %6.1f ms  %5.1f MB resident\n", s.name, median(s.ms), median(s.mb));
    const double ratio = median(floorRatios);
    const double mb = median(sides[0].mb);
    std::printf("vornel / floor of plain widgets: %.3f (median of per-round ratios; goal <= 1.05: "
                "%s)\n",
                ratio, ratio <= 1.05 ? "met" : "NOT met");
    std::printf("floor / label window: %.3f (what the plain widgets and menus cost)\n",
                median(sides[1].ms) / median(sides[2].ms));
    std::printf("vornel / label window: %.3f (median of per-round ratios)\n", median(labelRatios));
    std::printf("label window / empty window: %.2f\n", median(sides[2].ms) / median(sides[3].ms));
    std::printf("label window in the six fonts / label window: %.3f (what its fonts cost)\n",
                median(fontRatios));
    std::printf("vornel drawn as texts only / label window: %.3f (what its captions cost)\n",
                median(textRatios));
    const double journal = median(journalRatios);
    std::printf(
        "vornel with its journal / without: %.3f (median of per-round ratios; goal <= 1.02: "
        "%s)\n",
        journal, journal <= 1.02 ? "met" : "NOT met");
    std::printf("vornel resident: %.1f MB = %.2f of the label window's (goal <= 30 MB: %s)\n", mb,
                median(memoryRatios), mb <= 30 ? "met" : "NOT met");
    return 0;
}
