// The windows' faces: on Windows "Arial" and "Courier New" themselves, elsewhere the substitute
// faces of the same widths; where Windows lacks its own face (under Wine), the substitute.
#include "app/fonts.h"

#include <QGuiApplication>
#include <QStringList>

namespace vornel::app {

namespace {
#ifdef Q_OS_WIN
const QStringList kSansFaces = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
const QStringList kFixedFaces = {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")};
// Windows' own menus and dialogs, then Arial, then the substitute (under Wine, which has neither).
// Each later face is also where a character that an earlier one lacks is looked for first: a face
// that exists must come before Qt's fallback for a script, or the fallback becomes the text's main
// face, and one with no Latin letters (Droid Sans Fallback under Wine, for a Chinese file name)
// then shows a "." after the Chinese characters as a missing glyph.
const QStringList kInterfaceFaces = {QStringLiteral("Segoe UI"), QStringLiteral("Arial"),
                                     QStringLiteral("Liberation Sans")};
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

QFont interfaceFont()
{
#ifdef Q_OS_WIN
    // The system's font (its message font) gives the size; the face is the interface face even
    // where the system names one that is missing (Tahoma under Wine, whose fallback is a serif).
    QFont font = QGuiApplication::font();
    font.setFamilies(kInterfaceFaces);
    font.setStyleHint(QFont::SansSerif);
    return font;
#else
    return sansFont(13, false);
#endif
}

} // namespace vornel::app
