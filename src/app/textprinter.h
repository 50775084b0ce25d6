// The system printer's text device: the printed text laid out in lines on the pages of a
// QPrinter, in the tape font's face at 10 points, with no margin.
#pragma once

#include <memory>

#include "core/platform.h"

class QPrinter;

namespace vornel::app {

// Starts a document on `printer` (already set up by the print dialog). The printer must outlive
// the returned output.
std::unique_ptr<vornel::PrintOutput> startTextDocument(QPrinter& printer);

} // namespace vornel::app
