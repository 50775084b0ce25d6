// The system printer's text device: the printed text laid out in lines on the pages of a
// QPrinter, in the tape font's face at 10 points, inside the printer's page margins.
#pragma once

#include <QStringView>
#include <functional>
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

// The length of the longest prefix of `text` no wider than `width`, as `advance` measures a
// piece of text, searched from `hint` (the length of the last cut). Only prefixes of a few
// lines' worth of characters are measured, so that a line far wider than the page is cut into
// printed lines in time proportional to its length.
qsizetype fittingPrefix(QStringView text, int width, const std::function<int(QStringView)>& advance,
                        qsizetype hint = 64);

} // namespace vornel::app
