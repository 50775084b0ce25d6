// vornel-replay [--window] [--journal DIR] SCRIPT: runs a scripted session through the calculator's
// own code, without any window, and prints what a user would see; with --window the same script
// runs on the program's real windows (Qt's offscreen platform unless QT_QPA_PLATFORM names another)
// and prints the same. Exit status 0 when the script ran to its end or to the window's closing, 2
// on a fault of the script (named by its line on standard error).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/sys/signals.h"
#include "session.h"
#ifdef VORNEL_REPLAY_WINDOW
#include "window_run.h"
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int runScript(vornel::replay::ScriptRunner& session, const std::string& script, const char* path)
{
    int lineNumber = 0;
    try {
        std::size_t pos = 0;
        while (pos < script.size() && !session.closed()) {
            std::size_t lf = script.find('\n', pos);
            std::string line =
                script.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
            pos = lf == std::string::npos ? script.size() : lf + 1;
            ++lineNumber;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::size_t b = line.find_first_not_of(" \t");
            if (b == std::string::npos || line[b] == '#')
                continue;
            std::size_t e = line.find_last_not_of(" \t");
            session.run(line.substr(b, e - b + 1), lineNumber);
        }
        if (!session.closed())
            session.finish();
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "vornel-replay: " << path << ":" << lineNumber << ": " << e.what() << "\n";
        return 2;
    }
    std::cout.flush();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    vornel::sys::ignoreBrokenPipe();
    bool window = false;
    std::string journalFolder;
    int at = 1;
    for (; at < argc - 1; ++at)
        if (std::strcmp(argv[at], "--window") == 0 && !window)
            window = true;
        else if (std::strcmp(argv[at], "--journal") == 0 && journalFolder.empty() &&
                 at + 1 < argc - 1 && argv[at + 1][0] != '\0')
            // A folder named from where the tool runs: the journal takes only a whole path.
            journalFolder = std::filesystem::absolute(argv[++at]).string();
        else
            break;
    if (at != argc - 1) {
        std::cerr << "usage: vornel-replay [--window] [--journal DIR] SCRIPT\n";
        return 2;
    }
    const char* path = argv[argc - 1];
#ifdef _WIN32
    // The output is compared byte for byte: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "vornel-replay: cannot open " << path << "\n";
        return 2;
    }
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string script = whole.str();

    if (window) {
#ifdef VORNEL_REPLAY_WINDOW
        return vornel::replay::runOnWindow(
            argc, argv, journalFolder,
            [&](vornel::replay::ScriptRunner& runner) { return runScript(runner, script, path); });
#else
        std::cerr << "vornel-replay: built without the window; --window is not available\n";
        return 2;
#endif
    }
    try {
        vornel::replay::Session session(std::cout, journalFolder);
        return runScript(session, script, path);
    } catch (const std::exception& e) {
        std::cerr << "vornel-replay: " << path << ": " << e.what() << "\n";
        return 2;
    }
}
