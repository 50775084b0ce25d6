// A screen reader can work the calculator: every control says what it does.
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
        {Control::btnPlus, "Plus"},         {Control::btnEnter, "Subtotal"},
        {Control::ItogButton, "Total"},     {Control::btnClear, "Clear entry"},
        {Control::ResultListBox, "Tape"},   {Control::SpaceButton, "Three zeros"},
    };
    for (const auto& n : named)
        EXPECT_EQ(window->control(n.control)->accessibleName(), QString::fromLatin1(n.name));
}
