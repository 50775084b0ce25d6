// The system printer's text device: the printed text laid out in lines on the pages of a
// QPrinter, in the tape font's face at 10 points, inside the printer's page margins.
#pragma once

#include <QStringView>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform.h"

class QFont;
class QPrinter;

namespace vornel::app {

// A print's output gathered in memory: the font and the bytes, written to a document later.
class PrintedText : public vornel::PrintOutput {
public:
    void setFont(std::string_view face, int points) override
    {
        m_face = face;
        m_points = points;
    }
    void write(std::string_view bytes) override { m_bytes.append(bytes); }
    void close() override {}

    void writeTo(vornel::PrintOutput& output) const
    {
        output.setFont(m_face, m_points);
        output.write(m_bytes);
    }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_face;
    int m_points = 10;
    std::string m_bytes;
};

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
