// The system printer's text device: the printed text laid out in lines on the pages of a
// QPrinter, in the tape font's face at 10 points, inside the printer's page margins.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/platform.h"

class QPrinter;

namespace vornel::app {

// A print's output gathered in memory: the font and each write's bytes, to be written to a
// document later exactly as they came.
class PrintedText : public vornel::PrintOutput {
public:
    void setFont(std::string_view face, int points) override
    {
        m_face = face;
        m_points = points;
    }
    void write(std::string_view bytes) override
    {
        m_bytes.append(bytes);
        m_ends.push_back(m_bytes.size());
    }
    void close() override {}

    void writeTo(vornel::PrintOutput& output) const
    {
        output.setFont(m_face, m_points);
        for (std::size_t i = 0; i < writes(); ++i)
            output.write(writeAt(i));
    }
    const std::string& face() const { return m_face; }
    int points() const { return m_points; }
    std::size_t writes() const { return m_ends.size(); }
    std::string_view writeAt(std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_bytes).substr(begin, m_ends[i] - begin);
    }

private:
    std::string m_face;
    int m_points = 10;
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
};

// What a text's layout draws on: the text at a baseline, in device units from the top left
// corner of the printable area, and the ends of its pages.
class TextPages {
public:
    virtual ~TextPages() = default;
    virtual void drawText(int x, int baseline, const QString& text) = 0;
    // The page has ended; the next line starts at the top of a new one. false: the layout stops
    // there, to go on later from where it stopped.
    virtual bool newPage() = 0;
};

// Where a layout stands: the pen and what the line holds so far.
struct TextLayoutState {
    int x = 0;
    int y = 0;
    bool lineHasText = false;
    // The characters of the last cut: the next line of a long piece holds as many.
    qsizetype lastFit = 64;
};

// The layout of the printed text on pages of `width` x `height` device units, as the rules at
// the top of textprinter.cpp give it. A print lays out each write as it comes; a preview goes
// on from any page's start with the state the layout had there.
class TextLayout {
public:
    TextLayout(int width, int height);
    void setMetrics(const QFontMetrics& metrics);

    // Lays out one write's `bytes` from `from`. Returns bytes.size(), or where the layout
    // stopped when `pages` ended a page with false: the next page starts there.
    std::size_t write(std::string_view bytes, std::size_t from, TextPages& pages);

    TextLayoutState state;

private:
    static constexpr std::size_t kGoOn = static_cast<std::size_t>(-1);
    std::size_t drawPiece(std::string_view bytes, std::size_t begin, std::size_t end,
                          TextPages& pages);
    bool endLine(TextPages& pages);
    bool newPage(TextPages& pages);
    int width(const QString& text);

    static constexpr qsizetype kKeptWidths = 4096;
    QHash<QString, int> m_widths;
    int m_width;
    int m_height;
    QFontMetrics m_metrics{QFont()};
    int m_fontHeight = 0;
};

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
