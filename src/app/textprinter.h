// The system printer's text device: the printed text laid out in lines on the pages of a
// QPrinter, in the tape font's face at 10 points, inside the printer's page margins.
#pragma once

#include <QStringView>
#include <functional>
#include <memory>
#include <string_view>

#include "core/errors.h"
#include "core/platform.h"

class QFont;
class QPrinter;

namespace vornel::app {

// A print on the system printer where no printer is installed to take it.
class NoPrinterError : public vornel::VornelError {
public:
    NoPrinterError() : VornelError("No printer is installed") {}
};

// Qt's own print dialog, on Linux and the other X11 systems, also prints into a PDF file. The
// dialogs of Windows and macOS are the system's own: they print only on an installed printer.
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
inline constexpr bool kPrintDialogPrintsToFile = false;
#else
inline constexpr bool kPrintDialogPrintsToFile = true;
#endif

// Throws NoPrinterError where the print dialog cannot print on `printer`: a printer that prints
// into a file, as a QPrinter does when no printer is installed, where the dialog prints only on
// installed printers (Qt then does not show it at all).
void checkPrintDialogCanPrint(const QPrinter& printer, bool dialogPrintsToFile);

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
