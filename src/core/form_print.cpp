// The print command: the tape on the system printer chosen in the print dialog, or as raw text
// with the Epson set-up string on the printer port lpt1 or lpt2.
#include <memory>

#include "core/form.h"
#include "core/print_text.h"
#include "core/progress.h"

namespace vornel {

// The tape is read, never lengthened: the empty cells of a print in columns are computed, so the
// tape, its line count and its selection are the same after a print as before, also after an
// error. An output that has been opened is closed on every path; after a failure the first error
// is the one shown.
void Form::btnPrintClick()
{
    const bool systemPrinter = m_printSelect == 0;
    const bool goAhead = systemPrinter ? m_platform.dialogs.executePrintDialog() : true;
    const int columns = printColumnCount(m_printColumns);

    if (goAhead) {
        std::unique_ptr<PrintOutput> output = systemPrinter
                                                  ? m_platform.printers.startSystemPrinterDocument()
                                                  : m_platform.printers.openPort(m_printSelect);
        try {
            writePrint(*output, columns, !systemPrinter);
        } catch (const CommandCancelled&) {
            try {
                output->abandon();
            } catch (...) {
            }
            throw;
        } catch (...) {
            try {
                output->close();
            } catch (...) {
            }
            throw;
        }
        output->close();
        m_platform.messages.showInformation("Tape printed! Press OK...");
    }
    focusEntry();
}

void Form::writeSystemPrint(PrintOutput& output) const
{
    writePrint(output, printColumnCount(m_printColumns), false);
}

void Form::writePrint(PrintOutput& output, int columns, bool epsonSetup) const
{
    output.setFont(kTapeFontFace, 10);
    const std::size_t rows = printRowCount(m_tape.count(), columns);
    ProgressReport report(m_platform.progress, rows, kProgressPrintedRows);
    std::uint64_t ended = 0;
    writePrintedTape(m_tape, columns, epsonSetup, [&](std::string_view piece) {
        output.write(piece);
        if (!piece.empty() && piece.back() == '\n')
            report.at(++ended);
    });
}

} // namespace vornel
