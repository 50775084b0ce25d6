// Menu items whose caption reads badly to a screen reader ("CleearTape") speak a name of their
// own; the menu still shows the caption. Qt reads a menu item's name from its caption alone, so
// such an item brings an accessible interface of its own.
#pragma once

class QAction;
class QString;

namespace vornel::app {

// A screen reader speaks `name` for the menu item `action`.
void setSpokenMenuItemName(QAction* action, const QString& name);

} // namespace vornel::app
