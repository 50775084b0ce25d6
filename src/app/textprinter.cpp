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

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <cstddef>

#include <algorithm>
#include <cerrno>

#include "core/errors.h"

namespace vornel::app {

TextLayout::TextLayout(int width, int height) : m_width(width), m_height(height) {}

void TextLayout::setMetrics(const QFontMetrics& metrics)
{
    m_metrics = metrics;
    m_fontHeight = metrics.height();
    m_widths.clear();
}

// The pieces of a print repeat (the column marks, the rules, many amounts): their widths are
// kept, a few thousand at most.
int TextLayout::width(const QString& text)
{
    if (const auto it = m_widths.constFind(text); it != m_widths.constEnd())
        return *it;
    if (m_widths.size() >= kKeptWidths)
        m_widths.clear();
    const int w = m_metrics.horizontalAdvance(text);
    m_widths.insert(text, w);
    return w;
}

std::size_t TextLayout::write(std::string_view bytes, std::size_t from, TextPages& pages)
{
    std::size_t start = from;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        const std::size_t stop = drawPiece(bytes, start, i, pages);
        if (stop != kGoOn)
            return stop;
        start = i + 1;
        if (c == '\n' && !endLine(pages))
            return start;
    }
    const std::size_t stop = drawPiece(bytes, start, bytes.size(), pages);
    return stop != kGoOn ? stop : bytes.size();
}

// The piece bytes[begin, end); Latin-1, so that a character of the text is a byte of the piece.
std::size_t TextLayout::drawPiece(std::string_view bytes, std::size_t begin, std::size_t end,
                                  TextPages& pages)
{
    const QString text =
        QString::fromLatin1(bytes.data() + begin, static_cast<qsizetype>(end - begin));
    // The prefix that fits is the one measured last, most often the whole piece: its width is
    // taken from that measure rather than measured again.
    QString measured;
    int measuredWidth = 0;
    const auto advance = [&](QStringView part) {
        if (part != measured) {
            measured = part.toString();
            measuredWidth = width(measured);
        }
        return measuredWidth;
    };
    qsizetype done = 0;
    while (done < text.size()) {
        const QStringView rest = QStringView(text).mid(done);
        const qsizetype fit = fittingPrefix(rest, m_width - state.x, advance, state.lastFit);
        state.lastFit = std::max<qsizetype>(fit, 1);
        // At the start of a line at least one character goes down, or a character wider
        // than the page would never be printed.
        const qsizetype n = fit == 0 && state.x == 0 ? 1 : fit;
        if (n > 0) {
            if (!state.lineHasText && state.y > 0 && state.y + m_fontHeight + 2 > m_height &&
                !newPage(pages))
                return begin + static_cast<std::size_t>(done);
            const QString part = rest.left(n).toString();
            pages.drawText(state.x, state.y + m_metrics.ascent(), part);
            state.x += advance(part);
            state.lineHasText = true;
        }
        done += n;
        if (done == text.size())
            return kGoOn;
        if (!endLine(pages))
            return begin + static_cast<std::size_t>(done);
    }
    return kGoOn;
}

bool TextLayout::endLine(TextPages& pages)
{
    const int textHeight = state.lineHasText ? m_fontHeight + 2 : 0;
    state.y += state.lineHasText ? textHeight : m_fontHeight;
    state.x = 0;
    state.lineHasText = false;
    if (state.y > m_height - 2 * textHeight)
        return newPage(pages);
    return true;
}

bool TextLayout::newPage(TextPages& pages)
{
    state.y = 0;
    return pages.newPage();
}

namespace {

class TextDocument : public vornel::PrintOutput, private TextPages {
public:
    explicit TextDocument(QPrinter& printer) : m_printer(printer), m_layout(0, 0)
    {
        // The printable area is the page less the margins chosen in the print dialog.
        m_printer.setFullPage(false);
        if (!m_painter.begin(&m_printer))
            throw vornel::FileError(EIO);
        m_layout = TextLayout(m_printer.width(), m_printer.height());
        m_layout.setMetrics(m_painter.fontMetrics());
    }

    ~TextDocument() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    void setFont(std::string_view face, int points) override
    {
        m_painter.setFont(printerFont(face, points));
        m_layout.setMetrics(m_painter.fontMetrics());
    }

    void write(std::string_view bytes) override { m_layout.write(bytes, 0, *this); }

    void close() override
    {
        if (!m_painter.isActive())
            return;
        if (!m_painter.end())
            throw vornel::FileError(EIO);
    }

    // The job is cancelled before it is sent; a PDF file being written is removed, rather
    // than left with the pages so far.
    void abandon() override
    {
        if (!m_painter.isActive())
            return;
        m_printer.abort();
        m_painter.end();
        if (m_printer.outputFormat() == QPrinter::PdfFormat &&
            !m_printer.outputFileName().isEmpty())
            QFile::remove(m_printer.outputFileName());
    }

private:
    void drawText(int x, int baseline, const QString& text) override
    {
        m_painter.drawText(x, baseline, text);
    }
    bool newPage() override
    {
        if (!m_printer.newPage())
            throw vornel::FileError(EIO);
        return true;
    }

    QPrinter& m_printer;
    QPainter m_painter;
    TextLayout m_layout;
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
