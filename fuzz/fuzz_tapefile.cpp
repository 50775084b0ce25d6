// Any bytes read as a tape file: the same lines whatever the reader's buffer size, no line holds
// a CR or a byte 26, and the lines saved as a tape file and loaded again are the same lines, the
// saved file holding each of them followed by CR LF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "core/tape.h"
#include "core/tapefile.h"
#include "fuzz_check.h"
#include "tape_lines.h"

using vornel::testing::check;
using vornel::testing::linesOf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A save flushes the file to disk: on a memory file system that costs nothing.
    static const std::string path = [] {
        char shm[] = "/dev/shm/vornel-fuzz-tapefile-XXXXXX";
        char tmp[] = "/tmp/vornel-fuzz-tapefile-XXXXXX";
        const char* d = mkdtemp(shm);
        if (!d)
            d = mkdtemp(tmp);
        check(d != nullptr);
        return std::string(d) + "/t.tap";
    }();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = vornel::splitTapeFile(bytes);
    std::string written;
    for (const std::string& line : lines) {
        check(line.find('\r') == std::string::npos && line.find('\x1a') == std::string::npos);
        written += line;
        written += "\r\n";
    }
    // The lines hold every byte before the end of the data but the line ends.
    std::size_t end = bytes.find('\x1a');
    std::size_t kept = 0;
    for (const std::string& line : lines)
        kept += line.size();
    check(kept <= (end == std::string_view::npos ? size : end));

    // A small buffer makes lines and CR LF pairs run across buffer ends.
    std::size_t bufferSize = 1 + (size ? data[0] % 16 : 0);
    vornel::TapeFileReader reader(bytes, bufferSize);
    std::vector<std::string> small;
    std::string_view line;
    while (reader.next(line))
        small.emplace_back(line);
    check(small == lines);

    // Saved from a tape and loaded into another one.
    vornel::Tape tape;
    for (const std::string& l : lines)
        tape.append(l);
    vornel::writeTapeFile(path, tape);
    std::ifstream in(path, std::ios::binary);
    std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check(onDisk == written);
    vornel::Tape loaded;
    vornel::readTapeFile(path, loaded);
    check(linesOf(loaded) == lines);
    return 0;
}
