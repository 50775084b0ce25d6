// A menu item with a spoken name: everything else as Qt's own menu items are heard (its role,
// its state in the menu, its place, its press action), the name from the action's property.
#include "app/menuitemaccessible.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace vornel::app {

namespace {

// Gives menu actions an accessible interface whose name comes from a property on the action
// instead of its caption. setSpokenMenuItemName installs a factory with QAccessible once and
// stores the property. When Qt asks the factory about an object, it answers for an action that
// carries the property and returns null otherwise, which leaves the object to Qt. SpokenMenuItem
// looks up the owner, state and rectangle from the live action on each call, so it keeps no copy
// that could go stale.
constexpr char kSpokenName[] = "vornelSpokenName";

// The menu or menu bar that shows the action.
QWidget* ownerOf(const QAction* action)
{
    // An action can be attached to several widgets: the first menu or menu bar found counts. With
    // neither there is no owner, and isValid() turns false.
    for (QObject* o : action->associatedObjects())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o))
            return static_cast<QWidget*>(o);
    return nullptr;
}

QString pressActionName()
{
    return QAccessibleActionInterface::pressAction();
}

class SpokenMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit SpokenMenuItem(QAction* action) : m_action(action) {}

    bool isValid() const override { return m_action && ownerOf(m_action); }
    QObject* object() const override { return m_action; }
    QWindow* window() const override
    {
        QWidget* owner = isValid() ? ownerOf(m_action) : nullptr;
        return owner ? owner->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        QWidget* owner = isValid() ? ownerOf(m_action) : nullptr;
        return owner ? QAccessible::queryAccessibleInterface(owner) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!m_action)
            return {};
        if (t == QAccessible::Name)
            return m_action->property(kSpokenName).toString();
        if (t == QAccessible::Accelerator && !m_action->shortcut().isEmpty())
            return m_action->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        QWidget* owner = isValid() ? ownerOf(m_action) : nullptr;
        QRect r;
        if (auto* menu = qobject_cast<QMenu*>(owner))
            r = menu->actionGeometry(m_action);
        else if (auto* bar = qobject_cast<QMenuBar*>(owner))
            r = bar->actionGeometry(m_action);
        // actionGeometry is relative to the owner, while accessibility wants screen coordinates:
        // an item at (0, 40) in a menu whose corner is at (300, 200) is reported at (300, 240).
        return owner ? r.translated(owner->mapToGlobal(QPoint(0, 0))) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        QWidget* owner = m_action ? ownerOf(m_action) : nullptr;
        // Without an owner there is no place or focus to report, so the invalid flag goes out
        // alone.
        if (!owner) {
            s.invalid = true;
            return s;
        }
        if (!owner->isVisible() || !m_action->isVisible())
            s.invisible = true;
        if (auto* menu = qobject_cast<QMenu*>(owner))
            s.focused = menu->activeAction() == m_action;
        else if (auto* bar = qobject_cast<QMenuBar*>(owner))
            s.focused = bar->activeAction() == m_action;
        s.focusable = true;
        s.disabled = !m_action->isEnabled();
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result travels as void*: the action interface is the second
        // base, and a plain this would point at the first.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressActionName()}; }
    void doAction(const QString& name) override
    {
        // A disabled item ignores the press, as does a name other than the one actionNames()
        // offers.
        if (m_action && m_action->isEnabled() && name == pressActionName())
            m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Turns null when the action is destroyed, so an interface still held by a screen reader
    // reports itself invalid.
    QPointer<QAction> m_action;
};

QAccessibleInterface* spokenMenuItemFactory(const QString&, QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    if (action && action->property(kSpokenName).isValid())
        return new SpokenMenuItem(action);
    return nullptr;
}

} // namespace

void setSpokenMenuItemName(QAction* action, const QString& name)
{
    // The initialiser runs on the first call only, so the factory is in place before this function
    // marks an action.
    static const bool installed = [] {
        QAccessible::installFactory(spokenMenuItemFactory);
        return true;
    }();
    (void)installed;
    action->setProperty(kSpokenName, name);
}

} // namespace vornel::app
