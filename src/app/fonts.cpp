// The substitute faces for the windows' fonts.
#include "app/fonts.h"

#include <QStringList>

namespace vornel::app {

QFont sansFont(int pixelHeight, bool bold, bool italic)
{
    QFont font;
    font.setFamily(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont fixedFont(int pixelHeight)
{
    QFont font;
    font.setFamily(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelHeight);
    // Set explicitly, or the field would take the bold of the window's font.
    font.setBold(false);
    font.setItalic(false);
    return font;
}

} // namespace vornel::app
