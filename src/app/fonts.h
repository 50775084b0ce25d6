// The program's faces. The windows were drawn for "MS Sans Serif", "Arial" and "Courier"; on
// Windows they get "Arial" and "Courier New", on a Linux desktop faces of the same width class
// that show Cyrillic text.
// Heights are pixel heights of the characters, never point sizes.
#pragma once

#include <QFont>

namespace vornel::app {

// "MS Sans Serif" and "Arial".
QFont sansFont(int pixelHeight, bool bold, bool italic = false);
// "Courier": fixed-pitch, since amounts are aligned by blanks.
QFont fixedFont(int pixelHeight);
// The application's font, for what names no face of its own (the menus, the message and file
// boxes): on Windows the system's interface face at the system's size, elsewhere the menu bar's.
QFont interfaceFont();

} // namespace vornel::app
