// A printer port written as a file: opened for writing as a new file (never appended to), every
// byte passed on unchanged as it is written. Errors carry the system's error number.
//
// Neither the open nor a write waits for ever: a FIFO that no one reads fails at once, and a
// device that takes no byte for a while (a printer switched off, a pipe no one empties) fails
// the write instead of freezing the program.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/platform.h"

namespace vornel::sys {

enum class PortOpening {
    // A device that must exist: a missing one is "File not found", never a new file.
    Device,
    // A file that stands for the device: opening the device creates the file anew.
    CreatedFile,
};

// How long a write waits for a port that takes no byte before it fails with ETIMEDOUT.
inline constexpr std::chrono::milliseconds kPortStallLimit{10000};

// Opens the device (or file) at `path`; throws FileError when it cannot be opened.
std::unique_ptr<PrintOutput> openPortDevice(const std::string& path,
                                            PortOpening opening = PortOpening::Device,
                                            std::chrono::milliseconds stallLimit = kPortStallLimit);

} // namespace vornel::sys
