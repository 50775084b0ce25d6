// The system printer's text device. Text arrives as bytes and is laid out in lines from the top
// left corner of the printable area, the page less the margins chosen in the print dialog, with
// no margin of its own:
// - each run of text between CR and LF is a piece, drawn to the right of the one before; a piece
//   that does not fit into the rest of the width is cut after its longest prefix that fits, and
//   the rest goes on at the start of the next line;
// - a line that holds text is as high as its text plus 2 device units; an empty line is as high
//   as the font;
// - CR only ends the piece; LF (and a cut) ends the line. When the next line's top then lies
//   below the printable height minus twice the height of the text line just ended (for an empty
//   line: below the printable height), the page is ended and the next line starts a new page.
//   Only after several empty lines can a text line then start too low to fit above the bottom
//   of the page; it goes to a new page rather than be cut off.
#include "app/textprinter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <cerrno>

#include "core/errors.h"

namespace vornel::app {

namespace {

class TextDocument : public vornel::PrintOutput {
public:
    explicit TextDocument(QPrinter& printer) : m_printer(printer)
    {
        // The printable area is the page less the margins chosen in the print dialog.
        m_printer.setFullPage(false);
        if (!m_painter.begin(&m_printer))
            throw vornel::FileError(EIO);
        m_width = m_printer.width();
        m_height = m_printer.height();
        m_fontHeight = m_painter.fontMetrics().height();
    }

    ~TextDocument() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    void setFont(std::string_view face, int points) override
    {
        m_painter.setFont(printerFont(face, points));
        m_fontHeight = m_painter.fontMetrics().height();
    }

    void write(std::string_view bytes) override
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\n')
                continue;
            drawPiece(bytes.substr(start, i - start));
            if (c == '\n')
                endLine();
            start = i + 1;
        }
        drawPiece(bytes.substr(start));
    }

    void close() override
    {
        if (!m_painter.isActive())
            return;
        if (!m_painter.end())
            throw vornel::FileError(EIO);
    }

private:
    void drawPiece(std::string_view bytes)
    {
        const QString text =
            QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const QFontMetrics metrics = m_painter.fontMetrics();
        const auto advance = [&](QStringView part) {
            return metrics.horizontalAdvance(part.toString());
        };
        qsizetype done = 0;
        while (done < text.size()) {
            const QStringView rest = QStringView(text).mid(done);
            const qsizetype fit = fittingPrefix(rest, m_width - m_x, advance, m_lastFit);
            m_lastFit = std::max<qsizetype>(fit, 1);
            // At the start of a line at least one character goes down, or a character wider
            // than the page would never be printed.
            const qsizetype n = fit == 0 && m_x == 0 ? 1 : fit;
            if (n > 0) {
                if (!m_lineHasText && m_y > 0 && m_y + m_fontHeight + 2 > m_height)
                    newPage();
                const QString part = rest.left(n).toString();
                m_painter.drawText(m_x, m_y + metrics.ascent(), part);
                m_x += metrics.horizontalAdvance(part);
                m_lineHasText = true;
            }
            done += n;
            if (done == text.size())
                return;
            endLine();
        }
    }

    void endLine()
    {
        const int textHeight = m_lineHasText ? m_fontHeight + 2 : 0;
        m_y += m_lineHasText ? textHeight : m_fontHeight;
        m_x = 0;
        m_lineHasText = false;
        if (m_y > m_height - 2 * textHeight)
            newPage();
    }

    void newPage()
    {
        if (!m_printer.newPage())
            throw vornel::FileError(EIO);
        m_y = 0;
    }

    QPrinter& m_printer;
    QPainter m_painter;
    int m_width = 0;
    int m_height = 0;
    int m_fontHeight = 0;
    int m_x = 0;
    int m_y = 0;
    bool m_lineHasText = false;
    // The characters of the last cut: the next line of a long piece holds as many.
    qsizetype m_lastFit = 64;
};

} // namespace

qsizetype fittingPrefix(QStringView text, int width, const std::function<int(QStringView)>& advance,
                        qsizetype hint)
{
    const auto fits = [&](qsizetype n) {
        return n == 0 ? width >= 0 : advance(text.left(n)) <= width;
    };
    // A galloping search from the hint: steps that double away from it until the answer is
    // bracketed, then halving within. Every prefix measured is shorter than twice the answer
    // plus the hint, and a hint that is the answer costs two measures.
    qsizetype lo, hi; // the prefix of length lo fits; the one of hi does not (hi may be size + 1)
    qsizetype n = std::clamp<qsizetype>(hint, 1, std::max<qsizetype>(text.size(), 1));
    if (text.isEmpty())
        return 0;
    if (fits(n)) {
        lo = n;
        qsizetype step = 1;
        while (true) {
            if (lo == text.size())
                return lo;
            const qsizetype next = std::min(lo + step, text.size());
            if (!fits(next)) {
                hi = next;
                break;
            }
            lo = next;
            step *= 2;
        }
    } else {
        hi = n;
        qsizetype step = 1;
        while (true) {
            const qsizetype next = std::max<qsizetype>(hi - step, 0);
            if (next == 0 || fits(next)) {
                lo = next;
                break;
            }
            hi = next;
            step *= 2;
        }
    }
    while (hi - lo > 1) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

QFont printerFont(std::string_view face, int points)
{
    QFont font(QString::fromLatin1(face.data(), static_cast<qsizetype>(face.size())), points);
    // The amounts are aligned by blanks, so a stand-in face must be fixed-pitch too.
    font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
    font.setFixedPitch(true);
    font.setFamilies(
        {font.family(), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    return font;
}

void checkPrintDialogCanPrint(const QPrinter& printer, bool dialogPrintsToFile)
{
    if (!dialogPrintsToFile && printer.outputFormat() != QPrinter::NativeFormat)
        throw NoPrinterError();
}

std::unique_ptr<vornel::PrintOutput> startTextDocument(QPrinter& printer)
{
    return std::make_unique<TextDocument>(printer);
}

} // namespace vornel::app
