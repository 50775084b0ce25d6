// The system printer's text device: the printed text laid out in lines on the pages of a
// QPrinter, in the tape font's face at 10 points, inside the printer's page margins.
#pragma once

#include <memory>
#include <string_view>

#include "core/platform.h"

class QFont;
class QPrinter;

namespace vornel::app {

// Starts a document on `printer` (already set up by the print dialog). The printer must outlive
// the returned output.
std::unique_ptr<vornel::PrintOutput> startTextDocument(QPrinter& printer);

// The font of a printed text: `face` at `points`, regular, with an installed fixed-pitch face in
// its place where it is missing ("Courier" on most Linux systems).
QFont printerFont(std::string_view face, int points);

} // namespace vornel::app
