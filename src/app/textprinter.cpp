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
        QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const QFontMetrics metrics = m_painter.fontMetrics();
        while (!text.isEmpty()) {
            const qsizetype fit = fittingPrefix(metrics, text, m_width - m_x);
            // At the start of a line at least one character goes down, or a character wider
            // than the page would never be printed.
            const qsizetype n = fit == 0 && m_x == 0 ? 1 : fit;
            if (n > 0) {
                if (!m_lineHasText && m_y > 0 && m_y + m_fontHeight + 2 > m_height)
                    newPage();
                const QString part = text.left(n);
                m_painter.drawText(m_x, m_y + metrics.ascent(), part);
                m_x += metrics.horizontalAdvance(part);
                m_lineHasText = true;
            }
            if (n == text.size())
                return;
            text.remove(0, n);
            endLine();
        }
    }

    // The longest prefix of text no wider than width.
    static qsizetype fittingPrefix(const QFontMetrics& metrics, const QString& text, int width)
    {
        if (metrics.horizontalAdvance(text) <= width)
            return text.size();
        qsizetype lo = 0, hi = text.size() - 1; // the prefix of length lo fits; hi + 1 does not
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (metrics.horizontalAdvance(text.left(mid)) <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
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
};

} // namespace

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

std::unique_ptr<vornel::PrintOutput> startTextDocument(QPrinter& printer)
{
    return std::make_unique<TextDocument>(printer);
}

} // namespace vornel::app
