// The printed tape's text: heading, body in columns laid out column by column, closing line.
#include "core/print_text.h"

#include <string>

namespace vornel {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kRowStart = "| ";
constexpr std::string_view kCellEnd = "  | ";
} // namespace

int printColumnCount(int columnsItem)
{
    switch (columnsItem) {
    case 0:
        return 1;
    case 2:
        return 4;
    default:
        return 3;
    }
}

std::size_t printRowCount(std::size_t lines, int columns)
{
    const std::size_t c = static_cast<std::size_t>(columns);
    return (lines + c - 1) / c;
}

void writePrintedTape(const Tape& tape, int columns, bool epsonSetup, const PrintPieceWriter& write)
{
    if (epsonSetup)
        write(kEpsonSetup);

    std::string piece;
    auto writeLine = [&](std::string_view text) {
        piece.assign(text);
        piece += kLineEnd;
        write(piece);
    };

    writeLine(kPrintHeading);
    write(kLineEnd);

    const std::size_t n = tape.count();
    if (columns <= 1) {
        for (std::size_t i = 0; i < n; ++i)
            writeLine(tape.line(static_cast<long>(i)));
    } else {
        // Column by column: the cell in row r and column c is line c * rows + r. A cell past the
        // last line is empty and prints as its mark alone; cells are never widened.
        const std::size_t rows = printRowCount(n, columns);
        for (std::size_t r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                piece.assign(c == 0 ? kRowStart : std::string_view());
                const std::size_t i = static_cast<std::size_t>(c) * rows + r;
                if (i < n)
                    piece += tape.line(static_cast<long>(i));
                piece += kCellEnd;
                write(piece);
            }
            write(kLineEnd);
        }
    }

    write(kLineEnd);
    writeLine(kPrintClosing);
}

} // namespace vornel
