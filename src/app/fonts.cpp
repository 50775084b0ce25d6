// The windows' faces: on Windows "Arial" and "Courier New" themselves, elsewhere the substitute
// faces of the same widths; where Windows lacks its own face (under Wine), the substitute.
#include "app/fonts.h"

#include <QStringList>

namespace vornel::app {

namespace {
#ifdef Q_OS_WIN
const QStringList kSansFaces = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
const QStringList kFixedFaces = {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")};
#else
const QStringList kSansFaces = {QStringLiteral("Liberation Sans")};
const QStringList kFixedFaces = {QStringLiteral("Liberation Mono")};
#endif
} // namespace

QFont sansFont(int pixelHeight, bool bold, bool italic)
{
    QFont font;
    font.setFamilies(kSansFaces);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont fixedFont(int pixelHeight)
{
    QFont font;
    font.setFamilies(kFixedFaces);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelHeight);
    // Set explicitly, or the field would take the bold of the window's font.
    font.setBold(false);
    font.setItalic(false);
    return font;
}

} // namespace vornel::app
