// Any bytes read as a tape file: the lines it gives, written again as a file, read back the
// same, and no line holds a CR or a byte 26.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/tapefile.h"

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = vornel::SplitTapeFile(bytes);
    std::string written;
    for (const std::string& line : lines) {
        check(line.find('\r') == std::string::npos && line.find('\x1a') == std::string::npos);
        written += line;
        written += "\r\n";
    }
    check(vornel::SplitTapeFile(written) == lines);
    // The lines hold every byte before the end of the data but the line ends.
    std::size_t end = bytes.find('\x1a');
    std::size_t kept = 0;
    for (const std::string& line : lines)
        kept += line.size();
    check(kept <= (end == std::string_view::npos ? size : end));
    return 0;
}
