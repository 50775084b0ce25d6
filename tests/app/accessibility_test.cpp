// A screen reader can work the calculator: every control says what it does, the amount dialog
// what it asks for, and the tape rows read as amounts and words.
#include <QAccessible>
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
