// The printed tape as the pieces in which it is sent to the output: the Epson set-up string on
// the ports, the heading, the body in one, three or four columns, and the closing line. Every
// printed line ends in CR LF. The layout reads the tape and never changes it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "core/tape.h"

namespace vornel {

// ESC @, ESC P, DC2, ESC x 0, ESC 2, ESC M: initialise, pica, no condensed print, draft quality,
// 1/6-inch line spacing, elite. The printer then stands at draft quality, 12 characters per inch.
inline constexpr char kEpsonSetupBytes[] = {0x1B, 0x40, 0x1B, 0x50, 0x12, 0x1B,
                                            0x78, 0x30, 0x1B, 0x32, 0x1B, 0x4D};
inline constexpr std::string_view kEpsonSetup(kEpsonSetupBytes, sizeof kEpsonSetupBytes);

inline constexpr std::string_view kPrintHeading = "By calculator";
inline constexpr std::string_view kPrintClosing = "End of tape";

// The columns of the items of PrintColGroup: "1 colomn", "3 column", "4 colomn".
int printColumnCount(int columnsItem);

// The rows of a body of `lines` tape lines in `columns` columns: lines / columns raised to the
// next whole number; an empty tape has none.
std::size_t printRowCount(std::size_t lines, int columns);

// Called with each piece in turn; every piece is passed on to the output as it comes.
using PrintPieceWriter = std::function<void(std::string_view piece)>;

// Writes the whole printout of `tape`. The pieces are: the set-up string (when `epsonSetup`),
// each printed line with its line end in one column, and in several columns each cell with its
// "  | " mark ("| " before the first cell of a row) and then the row's line end.
void writePrintedTape(const Tape& tape, int columns, bool epsonSetup,
                      const PrintPieceWriter& write);

} // namespace vornel
