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
#include "app/fonts.h"
#include "app/mainwindow.h"
#include "app/menuitemaccessible.h"
#include "app/tapemodel.h"
#include "app/tapeview.h"

namespace vornel::app {

using vornel::Control;
using vornel::MenuItem;

namespace {

// The fonts of the window's controls, by face and pixel height; "MS Sans Serif" and "Arial" are
// bold. Window is the window's own font, "MS Sans Serif", 13, bold.
enum class ControlFont { Window, Sans11, Sans16, Sans24, Arial24, Courier16, Courier29 };

QFont fontOf(ControlFont f)
{
    switch (f) {
    case ControlFont::Window:
        return sansFont(13, true);
    case ControlFont::Sans11:
        return sansFont(11, true);
    case ControlFont::Sans16:
        return sansFont(16, true);
    case ControlFont::Sans24:
    case ControlFont::Arial24:
        return sansFont(24, true);
    case ControlFont::Courier16:
        return fixedFont(16);
    case ControlFont::Courier29:
        return fixedFont(29);
    }
    return sansFont(13, true);
}

struct Placement {
    Control control;
    QRect geometry;
    ControlFont font;
    // For a radio group: whether its buttons are tab stops (the group box itself never is).
    bool tabStop;
};

// The main window's controls in tab order: the Tab key visits them in this order and skips those
// that are no tab stop. Positions and sizes are pixels of the client area.
constexpr Placement kLayout[] = {
    {Control::edtExpression, {284, 140, 329, 42}, ControlFont::Courier29, true},
    {Control::btn1, {284, 236, 37, 29}, ControlFont::Window, false},
    {Control::btn2, {332, 236, 37, 29}, ControlFont::Window, false},
    {Control::btn3, {379, 236, 38, 29}, ControlFont::Window, false},
    {Control::btn4, {284, 272, 37, 29}, ControlFont::Window, false},
    {Control::btn5, {332, 272, 37, 29}, ControlFont::Window, false},
    {Control::btn6, {379, 272, 38, 29}, ControlFont::Window, false},
    {Control::btn7, {284, 308, 37, 29}, ControlFont::Window, false},
    {Control::btn8, {332, 308, 37, 29}, ControlFont::Window, false},
    {Control::btn9, {379, 308, 38, 29}, ControlFont::Window, false},
    {Control::btn0, {284, 344, 37, 29}, ControlFont::Window, false},
    {Control::btnDecimal, {284, 200, 37, 29}, ControlFont::Sans24, false},
    {Control::btnDivide, {428, 308, 37, 29}, ControlFont::Window, false},
    {Control::btnMultiply, {476, 308, 37, 29}, ControlFont::Arial24, false},
    {Control::btnMinus, {476, 272, 37, 29}, ControlFont::Sans24, false},
    {Control::btnPlus, {428, 272, 37, 29}, ControlFont::Sans24, false},
    {Control::ItogButton, {427, 236, 86, 29}, ControlFont::Sans16, false},
    {Control::btnClear, {332, 200, 85, 29}, ControlFont::Sans11, false},
    {Control::btnBackSpace, {428, 200, 85, 29}, ControlFont::Sans11, false},
    {Control::btnPrint, {284, 100, 65, 29}, ControlFont::Sans11, false},
    {Control::btnEnter, {427, 344, 86, 29}, ControlFont::Sans16, false},
    {Control::ResultListBox, {8, 4, 265, 369}, ControlFont::Courier16, false},
    {Control::PrecisionGroup, {284, 0, 41, 85}, ControlFont::Sans11, true},
    {Control::ClearTapeButton, {528, 200, 85, 29}, ControlFont::Sans11, false},
    {Control::RewindButton, {528, 236, 85, 29}, ControlFont::Sans11, false},
    {Control::OffButton, {524, 100, 89, 29}, ControlFont::Window, false},
    {Control::EditButton, {528, 308, 85, 29}, ControlFont::Sans11, false},
    {Control::SaveButton, {440, 100, 65, 29}, ControlFont::Sans11, false},
    {Control::DelButton, {528, 344, 85, 29}, ControlFont::Sans11, false},
    {Control::InsertButton, {528, 272, 85, 29}, ControlFont::Sans11, false},
    {Control::PrintSelectGroup, {336, 0, 169, 85}, ControlFont::Window, true},
    {Control::PrintColGroup, {516, 0, 97, 85}, ControlFont::Window, true},
    {Control::LoadButton, {360, 100, 69, 29}, ControlFont::Window, true},
    {Control::SpaceButton, {332, 344, 85, 29}, ControlFont::Sans11, true},
};
static_assert(std::size(kLayout) == vornel::kControlCount, "every control has its place");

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
    const int first = 18;
    const int step = (geometry.height() - first - 4) / static_cast<int>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int id = static_cast<int>(i);
        auto* radio = new QRadioButton(fromUtf8(items[i]), box);
        if (const QString spoken = spokenRadioItem(c, id); !spoken.isEmpty())
            radio->setAccessibleName(spoken);
        radio->setGeometry(6, first + id * step, geometry.width() - 10, step);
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

// Undo (Ctrl+Z), Redo (Ctrl+Shift+Z and Ctrl+Y), Copy tape, Copy amounts, Paste amounts. The
// items are always enabled: a command with nothing to do does nothing.
void MainWindow::buildUndoAndClipboardItems(QMenu* edit)
{
    auto add = [this, edit](MenuItem item, const QString& caption, const QList<QKeySequence>& keys) {
        QAction* action = edit->addAction(caption);
        action->setObjectName(QString::fromLatin1(vornel::menuItemName(item).data(),
                                                  vornel::menuItemName(item).size()));
        action->setShortcuts(keys);
        m_menuActions[static_cast<int>(item)] = action;
    };
    edit->addSeparator()->setObjectName(QStringLiteral("N5"));
    add(MenuItem::Undo1, QStringLiteral("&Undo"), {QKeySequence(Qt::ControlModifier | Qt::Key_Z)});
    add(MenuItem::Redo1, QStringLiteral("&Redo"),
        {QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z),
         QKeySequence(Qt::ControlModifier | Qt::Key_Y)});
    edit->addSeparator()->setObjectName(QStringLiteral("N6"));
    add(MenuItem::CopyTape1, QStringLiteral("Copy &tape"), {});
    add(MenuItem::CopyAmounts1, QStringLiteral("Copy &amounts"), {});
    add(MenuItem::PasteAmounts1, QStringLiteral("&Paste amounts"), {});
}

// MainMenu1: no item of the original menu has a shortcut key; "About" is an item of the menu
// bar itself. The Edit menu ends with the undo history and the clipboard, added beyond it.
void MainWindow::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setFont(sansFont(13, false));
    auto add = [this](QMenu* menu, MenuItem item, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(vornel::menuItemName(item).data(),
                                                  vornel::menuItemName(item).size()));
        m_menuActions[static_cast<int>(item)] = action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("N1"));
    add(file, MenuItem::Load1, QStringLiteral("Load"));
    add(file, MenuItem::Save1, QStringLiteral("Save"));
    add(file, MenuItem::Print1, QStringLiteral("Print"));
    m_printPreviewAction = file->addAction(QStringLiteral("Print preview"));
    m_printPreviewAction->setObjectName(QStringLiteral("PrintPreview1"));
    file->addSeparator()->setObjectName(QStringLiteral("N2"));
    buildJournalItems(file);
    file->addSeparator()->setObjectName(QStringLiteral("N7"));
    add(file, MenuItem::Exit1, QStringLiteral("E&xit"));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    add(edit, MenuItem::Insert1, QStringLiteral("Insert"));
    add(edit, MenuItem::Edit2, QStringLiteral("Edit"));
    add(edit, MenuItem::Delete1, QStringLiteral("Delete"));
    edit->addSeparator()->setObjectName(QStringLiteral("N3"));
    add(edit, MenuItem::Search1, QStringLiteral("Search"));
    add(edit, MenuItem::Searchagain1, QStringLiteral("Search again"));
    edit->addSeparator()->setObjectName(QStringLiteral("N4"));
    add(edit, MenuItem::Rewind1, QStringLiteral("Rewind"));
    add(edit, MenuItem::CleearTape1, QStringLiteral("CleearTape"));
    setSpokenMenuItemName(m_menuActions[static_cast<int>(MenuItem::CleearTape1)],
                          QStringLiteral("Clear tape"));
    buildUndoAndClipboardItems(edit);

    QAction* about = bar->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("About1"));
    m_menuActions[static_cast<int>(MenuItem::About1)] = about;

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
