// The main window's controls, at their positions and sizes, with their captions, fonts, tab
// order and tab stops, and the menu MainMenu1.
#include <QButtonGroup>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <iterator>
#include <span>

#include "app/filteredlineedit.h"
#include "app/mainwindow.h"
#include "app/mainwindowlayout.h"
#include "app/menuitemaccessible.h"
#include "app/tapemodel.h"
#include "app/tapeview.h"

namespace vornel::app {

using vornel::Control;
using vornel::MenuItem;

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What a screen reader says for a radio item whose caption reads badly ("F", "1 colomn"); the
// captions stay as they are. Empty where the caption reads well.
QString spokenRadioItem(Control group, int item)
{
    static constexpr const char* kPrecision[] = {"whole numbers", "two decimals", "floating"};
    static constexpr const char* kColumns[] = {"1 column", "3 columns", "4 columns"};
    const std::span<const char* const> spoken = group == Control::PrecisionGroup ? kPrecision
                                                : group == Control::PrintColGroup
                                                    ? kColumns
                                                    : std::span<const char* const>();
    if (item < 0 || static_cast<std::size_t>(item) >= spoken.size())
        return {};
    return QString::fromLatin1(spoken[static_cast<std::size_t>(item)]);
}

} // namespace

QPushButton* MainWindow::addButton(Control c)
{
    auto* b = new QPushButton(fromUtf8(vornel::controlCaption(c)), centralWidget());
    // Enter and Esc typed in the entry field are its own keys: no default or cancel button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// One column of radio buttons under the caption, spread over the group's height, the start item
// selected.
QGroupBox* MainWindow::addRadioGroup(Control c, const QRect& geometry)
{
    auto* box = new QGroupBox(fromUtf8(vornel::controlCaption(c)), centralWidget());
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    const std::span<const std::string_view> items = vornel::radioItems(c);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int id = static_cast<int>(i);
        auto* radio = new QRadioButton(fromUtf8(items[i]), box);
        if (const QString spoken = spokenRadioItem(c, id); !spoken.isEmpty())
            radio->setAccessibleName(spoken);
        radio->setGeometry(radioItemGeometry(geometry.size(), id, static_cast<int>(items.size())));
        group->addButton(radio, id);
    }
    // Only the checked item is a tab stop, so that Tab into the group lands on it; the arrow
    // keys move within the group.
    connect(group, &QButtonGroup::buttonToggled, this, [](QAbstractButton* radio, bool checked) {
        radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
    for (QAbstractButton* radio : group->buttons())
        radio->setFocusPolicy(Qt::ClickFocus);
    group->button(vornel::radioStartItem(c))->setChecked(true);
    m_radioGroups[static_cast<int>(c)] = group;
    return box;
}

void MainWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    setFont(fontOf(ControlFont::Window));

    for (const Placement& p : kLayout) {
        const Control c = p.control;
        const QFont font = fontOf(p.font);
        QWidget* w = nullptr;
        if (c == Control::edtExpression) {
            m_entry = new FilteredLineEdit(vornel::kTypedCharacterLimit, client);
            w = m_entry;
        } else if (c == Control::ResultListBox) {
            m_tapeModel = std::make_unique<TapeModel>(m_form->tape(), font);
            m_tapeView = new TapeView(m_form->tape(), m_tapeModel.get(), client);
            w = m_tapeView;
        } else if (!vornel::radioItems(c).empty()) {
            w = addRadioGroup(c, p.geometry);
        } else {
            w = addButton(c);
        }
        w->setObjectName(QString::fromLatin1(
            vornel::controlName(c).data(), static_cast<qsizetype>(vornel::controlName(c).size())));
        w->setGeometry(p.geometry);
        w->setFont(font);
        if (!radioGroup(c))
            w->setFocusPolicy(p.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        m_controls[static_cast<int>(c)] = w;
    }

    for (const Placement& p : kLayout)
        control(p.control)->setAccessibleName(fromUtf8(vornel::controlAccessibleName(p.control)));

    // A radio group takes its place in the tab order with its buttons.
    QWidget* previous = nullptr;
    for (const Placement& p : kLayout) {
        QList<QWidget*> chain{control(p.control)};
        if (QButtonGroup* group = radioGroup(p.control)) {
            chain.clear();
            for (QAbstractButton* b : group->buttons())
                chain.append(b);
        }
        for (QWidget* next : chain) {
            if (previous)
                QWidget::setTabOrder(previous, next);
            previous = next;
        }
    }
}

// MainMenu1: no item of the original menu has a shortcut key; "About" is an item of the menu
// bar itself. Undo (Ctrl+Z), Redo (Ctrl+Shift+Z and Ctrl+Y), Copy tape, Copy amounts and Paste
// amounts, beyond the original menu, are always enabled: a command with nothing to do does
// nothing.
void MainWindow::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setFont(menuFont());
    auto named = [this](QAction* action, std::string_view name) {
        action->setObjectName(
            QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        if (const std::optional<MenuItem> item = vornel::menuItemByName(name))
            m_menuActions[static_cast<int>(*item)] = action;
        else if (name == "PrintPreview1")
            m_printPreviewAction = action;
    };
    for (const MenuTitle& title : kMenuBar) {
        if (title.lines.empty()) {
            named(bar->addAction(fromUtf8(title.caption)), title.objectName);
            continue;
        }
        QMenu* menu = bar->addMenu(fromUtf8(title.caption));
        menu->setObjectName(QString::fromLatin1(title.objectName.data(),
                                                static_cast<qsizetype>(title.objectName.size())));
        for (const MenuLine& line : title.lines)
            named(line.caption.empty() ? menu->addSeparator()
                                       : menu->addAction(fromUtf8(line.caption)),
                  line.objectName);
    }
    menuAction(MenuItem::Undo1)->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Z));
    menuAction(MenuItem::Redo1)
        ->setShortcuts({QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z),
                        QKeySequence(Qt::ControlModifier | Qt::Key_Y)});
    setSpokenMenuItemName(menuAction(MenuItem::CleearTape1), QStringLiteral("Clear tape"));
    buildJournalItems();

    // The menu bar takes Alt and a letter first: a button whose underlined letter is also a
    // menu's ("&Edit") keeps its caption but not the key, which would otherwise only move the
    // focus to the button the first time and open the menu the second.
    for (QAction* title : bar->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(title->text());
        if (mnemonic.isEmpty())
            continue;
        for (int i = 0; i < vornel::kControlCount; ++i)
            if (QPushButton* b = button(static_cast<Control>(i)); b && b->shortcut() == mnemonic)
                b->setShortcut(QKeySequence());
    }
}

} // namespace vornel::app
