// A printer port written as a file: opened for writing as a new file (never appended to), every
// byte passed on unchanged as it is written. Errors carry the system's error number.
#pragma once

#include <memory>
#include <string>

#include "core/platform.h"

namespace vornel {

// Opens the device (or file) at `path`; throws FileError when it cannot be opened.
std::unique_ptr<PrintOutput> openPortDevice(const std::string& path);

} // namespace vornel
