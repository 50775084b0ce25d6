// vornel-replay SCRIPT: runs a scripted session through the calculator's own code, without any
// window, and prints what a user would see. Exit status 0 when the script ran to its end or to
// the window's closing, 2 on a fault of the script (named by its line on standard error).
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/signals.h"
#include "session.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv)
{
    vornel::sys::ignoreBrokenPipe();
    if (argc != 2) {
        std::cerr << "usage: vornel-replay SCRIPT\n";
        return 2;
    }
#ifdef _WIN32
    // The output is compared byte for byte: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "vornel-replay: cannot open " << argv[1] << "\n";
        return 2;
    }
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string script = whole.str();

    int lineNumber = 0;
    try {
        replay::Session session(std::cout);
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
    } catch (const replay::ScriptError& e) {
        std::cout.flush();
        std::cerr << "vornel-replay: " << argv[1] << ":" << lineNumber << ": " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "vornel-replay: " << argv[1] << ":" << lineNumber << ": " << e.what() << "\n";
        return 2;
    }
    std::cout.flush();
    return 0;
}
