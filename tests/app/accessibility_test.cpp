// A screen reader can work the calculator: every control says what it does, the amount dialog
// what it asks for, and the tape rows read as amounts and words.
#include <QAccessible>
#include <QButtonGroup>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QWidget>

#include "windowfixture.h"

using vornel::Control;

TEST_F(WindowTest, every_control_has_an_accessible_name_of_its_own)
{
    QSet<QString> names;
    for (int i = 0; i < vornel::kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        const QString name = window->control(c)->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << vornel::controlName(c);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), vornel::kControlCount);
    const struct {
        Control control;
        const char* name;
    } named[] = {
        {Control::btnPlus, "Plus"},       {Control::btnEnter, "Subtotal"},
        {Control::ItogButton, "Total"},   {Control::btnClear, "Clear entry"},
        {Control::ResultListBox, "Tape"}, {Control::SpaceButton, "Three zeros"},
    };
    for (const auto& n : named)
        EXPECT_EQ(window->control(n.control)->accessibleName(), QString::fromLatin1(n.name));
}

namespace {

QString accessibleName(QObject* o)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Name) : QString();
}

QString accessibleDescription(QObject* o)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Description) : QString();
}

// What a screen reader reads for each row of the tape view.
QStringList spokenRows(QWidget* view)
{
    QStringList rows;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    if (!list)
        return rows;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        if (row && row->role() != QAccessible::ColumnHeader &&
            row->role() != QAccessible::RowHeader)
            rows << row->text(QAccessible::Name);
    }
    return rows;
}

} // namespace

TEST_F(WindowTest, the_amount_dialog_names_its_field_and_buttons)
{
    const struct {
        QWidget* widget;
        const char* name;
    } named[] = {
        {editForm->edit1(), "Amount"},     {editForm->button('+'), "Plus"},
        {editForm->button('-'), "Minus"},  {editForm->button('*'), "Multiply"},
        {editForm->button('/'), "Divide"}, {editForm->closeButton(), "Exit"},
    };
    for (const auto& n : named)
        EXPECT_EQ(accessibleName(n.widget), QString::fromLatin1(n.name));
    EXPECT_EQ(accessibleName(editForm), QStringLiteral("Amount entry"));
}

TEST_F(WindowTest, the_amount_dialog_says_what_it_asks_for)
{
    type(QStringLiteral("12+"));
    window->form().tape().select(0);
    QStringList descriptions;
    onModal([&](QWidget* w) {
        descriptions << accessibleDescription(w);
        QTest::keyClick(editForm->edit1(), Qt::Key_Escape);
    });
    click(Control::EditButton);
    click(Control::InsertButton);
    window->menuAction(vornel::MenuItem::Search1)->trigger();
    EXPECT_EQ(descriptions,
              (QStringList{QStringLiteral("Change the amount and the operator of the selected "
                                          "tape line"),
                           QStringLiteral("A new amount line above the selected tape line"),
                           QStringLiteral("The amount to search the tape for")}));
}

TEST_F(WindowTest, tape_rows_read_as_amounts_and_words)
{
    type(QStringLiteral("1234.5+3024.22"));
    key(Qt::Key_Return);
    type(QStringLiteral("3-2/="));
    ASSERT_EQ(tapeLines().size(), 9u);
    EXPECT_EQ(spokenRows(window->tapeView()),
              (QStringList{QStringLiteral("1,234.50 plus"), QStringLiteral("3,024.22 plus"),
                           QStringLiteral("subtotal rule"), QStringLiteral("subtotal 4,258.72"),
                           QStringLiteral("3.00 minus"), QStringLiteral("2.00 divided by"),
                           QStringLiteral("total rule"), QStringLiteral("total 4,259.72"),
                           QStringLiteral("total rule")}));
    // The rows show the tape's own text all the same.
    EXPECT_EQ(window->tapeView()->model()->index(0, 0).data().toString(),
              QStringLiteral("              1,234.50 +"));
}

// A screen reader hears the tape as a list whose rows are its lines, the selected one selected.
TEST_F(WindowTest, the_tape_is_heard_as_a_list_of_its_lines)
{
    vornel::Tape& tape = window->form().tape();
    tape.append("                 12.50 +");
    tape.append("------------------------");
    tape.append("                 12.50 =");
    tape.select(2);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->tapeView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Tape"));
    ASSERT_EQ(list->childCount(), 3);
    const char* const texts[] = {"12.50 plus", "subtotal rule", "subtotal 12.50"};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* row = list->child(i);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->role(), QAccessible::ListItem) << i;
        EXPECT_EQ(row->text(QAccessible::Name), QString::fromLatin1(texts[i])) << i;
        EXPECT_EQ(row->parent(), list) << i;
        EXPECT_EQ(list->indexOfChild(row), i) << i;
        EXPECT_EQ(row->state().selected, i == 2) << i;
        EXPECT_EQ(list->childAt(row->rect().center().x(), row->rect().center().y()), row) << i;
    }
    // A line added or removed: the rows follow the tape.
    tape.remove(0);
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QString::fromLatin1(texts[1]));
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_EQ(list->child(2), nullptr);
}

// The list offers its selection as a table's of one column (Qt 6.4's bridge has no selection
// interface for a list): the selected line is the one selected row, and selecting a row chooses
// its line as a click does.
TEST_F(WindowTest, the_tape_offers_its_selection_as_a_table)
{
    vornel::Tape& tape = window->form().tape();
    tape.append("                 12.50 +");
    tape.append("                  7.50 -");
    tape.append("------------------------");
    tape.select(2);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->tapeView());
    ASSERT_NE(list, nullptr);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->selectedRows(), QList<int>{2});
    EXPECT_EQ(table->selectedRowCount(), 1);
    EXPECT_EQ(table->selectedCells(), QList<QAccessibleInterface*>{list->child(2)});
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(table->isRowSelected(row), row == 2) << row;
        EXPECT_EQ(table->cellAt(row, 0), list->child(row)) << row;
        QAccessibleTableCellInterface* cell = list->child(row)->tableCellInterface();
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->rowIndex(), row);
        EXPECT_EQ(cell->columnIndex(), 0);
        EXPECT_EQ(cell->isSelected(), row == 2);
        EXPECT_EQ(cell->table(), list);
    }
    EXPECT_EQ(table->cellAt(0, 1), nullptr);
    EXPECT_EQ(table->cellAt(3, 0), nullptr);

    EXPECT_TRUE(table->selectRow(0));
    EXPECT_EQ(tape.selected(), 0);
    EXPECT_EQ(table->selectedRows(), QList<int>{0});
    EXPECT_TRUE(list->child(0)->state().selected);
    EXPECT_FALSE(table->selectRow(3));
    EXPECT_FALSE(table->unselectRow(0));
    EXPECT_EQ(tape.selected(), 0);
    tape.clear();
    EXPECT_EQ(table->selectedRows(), QList<int>{});
    EXPECT_EQ(table->selectedRowCount(), 0);
}

// The selected line has the focus while the tape has it (what a screen reader hears of the moving
// focus, the events through the AT-SPI bridge, is tested on the real bridge: screen_reader.*).
TEST_F(WindowTest, the_selected_line_has_the_focus_while_the_tape_has_it)
{
    type(QStringLiteral("1234.5+3024.22+7-"));
    window->form().tape().select(2);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->tapeView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->focusChild(), nullptr);
    EXPECT_FALSE(list->child(2)->state().focused);

    key(Qt::Key_F6);
    ASSERT_EQ(focused(), window->tapeView());
    EXPECT_EQ(list->focusChild(), list->child(2));
    EXPECT_TRUE(list->child(2)->state().focused);
    QTest::keyClick(window->tapeView(), Qt::Key_Home);
    QTest::keyClick(window->tapeView(), Qt::Key_Down);
    EXPECT_EQ(list->focusChild(), list->child(1));
    EXPECT_TRUE(list->child(1)->state().focused);
    EXPECT_FALSE(list->child(0)->state().focused);
    EXPECT_FALSE(list->child(2)->state().focused);

    QTest::keyClick(window->tapeView(), Qt::Key_F6);
    ASSERT_EQ(focused(), entry);
    EXPECT_EQ(list->focusChild(), nullptr);
    EXPECT_FALSE(list->child(1)->state().focused);
    EXPECT_TRUE(list->child(1)->state().selected);
}

// Radio items and menu items whose captions read badly speak names of their own; the window
// shows the captions all the same.
TEST_F(WindowTest, badly_read_captions_have_spoken_names)
{
    const struct {
        Control group;
        int item;
        const char* caption;
        const char* spoken;
    } radios[] = {
        {Control::PrecisionGroup, 0, "0", "whole numbers"},
        {Control::PrecisionGroup, 1, "2", "two decimals"},
        {Control::PrecisionGroup, 2, "F", "floating"},
        {Control::PrintColGroup, 0, "1 colomn", "1 column"},
        {Control::PrintColGroup, 1, "3 column", "3 columns"},
        {Control::PrintColGroup, 2, "4 colomn", "4 columns"},
        {Control::PrintSelectGroup, 1, "Dos LPT1 Epson", "Dos LPT1 Epson"},
    };
    for (const auto& r : radios) {
        QAbstractButton* radio = window->radioGroup(r.group)->button(r.item);
        ASSERT_NE(radio, nullptr) << r.caption;
        EXPECT_EQ(radio->text(), QString::fromLatin1(r.caption));
        EXPECT_EQ(accessibleName(radio), QString::fromLatin1(r.spoken)) << r.caption;
    }

    // The Edit menu's items as a screen reader reads them: Qt's names from the captions, and
    // "Clear tape" for "CleearTape", which is a menu item like the others.
    QAction* clearTape = window->menuAction(vornel::MenuItem::CleearTape1);
    EXPECT_EQ(clearTape->text(), QStringLiteral("CleearTape"));
    QMenu* menu = nullptr;
    for (QObject* o : clearTape->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o))
            menu = m;
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(edit, nullptr);
    QStringList items;
    QAccessibleInterface* spoken = nullptr;
    for (int i = 0; i < edit->childCount(); ++i) {
        QAccessibleInterface* item = edit->child(i);
        ASSERT_NE(item, nullptr) << i;
        if (item->role() != QAccessible::MenuItem)
            continue;
        items << item->text(QAccessible::Name);
        if (item->object() == clearTape)
            spoken = item;
    }
    EXPECT_EQ(items.mid(0, 8),
              (QStringList{QStringLiteral("Insert"), QStringLiteral("Edit"),
                           QStringLiteral("Delete"), QStringLiteral("Search"),
                           QStringLiteral("Search again"), QStringLiteral("Rewind"),
                           QStringLiteral("Clear tape"), QStringLiteral("Undo")}));
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->parent(), edit);
    EXPECT_EQ(edit->indexOfChild(spoken), menu->actions().indexOf(clearTape));
    EXPECT_FALSE(spoken->state().disabled);
    ASSERT_NE(spoken->actionInterface(), nullptr);
    EXPECT_EQ(spoken->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    // Pressed through the screen reader, the item clears the tape as its click does.
    type(QStringLiteral("12+"));
    ASSERT_EQ(window->form().tape().count(), 1u);
    spoken->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(window->form().tape().count(), 0u);
}

// The About box's memo is named, and its whole text is read when it takes the focus, as the
// user has left it.
TEST_F(WindowTest, the_about_box_reads_its_whole_text)
{
    QPlainTextEdit* memo = aboutForm->memo();
    EXPECT_EQ(accessibleName(memo), QStringLiteral("About Vornel"));
    EXPECT_EQ(accessibleDescription(memo),
              QStringLiteral("Автор - Vornel developers Что только не сделаешь, лишь бы не "
                             "чистить машинки!"));
    memo->setPlainText(QStringLiteral("Hello\nthere"));
    EXPECT_EQ(accessibleDescription(memo), QStringLiteral("Hello there"));
}
