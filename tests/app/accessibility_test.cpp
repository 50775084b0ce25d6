// A screen reader can work the calculator: every control says what it does.
#include <QAccessible>
#include <QSet>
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
    const char* const texts[] = {"12.50 +", "------------------------", "12.50 ="};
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
