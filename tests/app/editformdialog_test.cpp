// The amount entry dialog as a user works it: shown modally by the main window, ended with OK by
// Enter, with Cancel by Escape and by its close box.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "windowfixture.h"

namespace {
// The dialog's logic comes from the core; until it is built, its handlers throw.
bool editFormBuilt(vornel::EditForm& form)
{
    try {
        char key = '1';
        form.Edit1KeyPress(key);
        return true;
    } catch (const std::logic_error&) {
        return false;
    }
}
} // namespace

class EditFormTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (!editFormBuilt(editForm->editForm()))
            GTEST_SKIP() << "the amount entry dialog's key filter is not built yet";
    }

    // Shows the dialog as the commands do, with `act` working it once it is up.
    vornel::ModalResult show(const std::function<void(vornel::app::EditFormDialog*)>& act)
    {
        onModal([this, act](QWidget* w) {
            EXPECT_EQ(w, editForm);
            EXPECT_TRUE(editForm->isModal());
            act(editForm);
        });
        return window->showEditForm();
    }
};

TEST_F(EditFormTest, enter_in_an_empty_field_ends_it_with_ok)
{
    editForm->setText("");
    const auto result =
        show([](vornel::app::EditFormDialog* d) { QTest::keyClick(d->edit1(), Qt::Key_Return); });
    EXPECT_EQ(result, vornel::ModalResult::Ok);
    EXPECT_EQ(editForm->text(), "");
    EXPECT_FALSE(editForm->isVisible());
}

TEST_F(EditFormTest, escape_cancels_and_keeps_the_typed_text)
{
    editForm->setText("");
    const auto result = show([](vornel::app::EditFormDialog* d) {
        QTest::keyClicks(d->edit1(), QStringLiteral("1.2.3"));
        QTest::keyClick(d->edit1(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, vornel::ModalResult::Cancel);
    EXPECT_EQ(editForm->text(), "1.23");
}

TEST_F(EditFormTest, the_close_box_cancels)
{
    const auto result = show([](vornel::app::EditFormDialog* d) { d->close(); });
    EXPECT_EQ(result, vornel::ModalResult::Cancel);
}

TEST_F(EditFormTest, it_opens_with_the_whole_text_selected_and_an_operator_button_ends_it)
{
    editForm->setText("12.50");
    editForm->editForm().OpSign = vornel::Operator::Plus;
    const auto result = show([](vornel::app::EditFormDialog* d) {
        EXPECT_EQ(d->edit1()->selectedText(), QStringLiteral("12.50"));
        QTest::keyClicks(d->edit1(), QStringLiteral("7"));
        QTest::mouseClick(d->button('*'), Qt::LeftButton);
    });
    EXPECT_EQ(result, vornel::ModalResult::Ok);
    EXPECT_EQ(editForm->text(), "7");
    EXPECT_EQ(editForm->editForm().OpSign, vornel::Operator::Times);
}

// The dialog has no title text. A title left empty is not enough: the platform then shows the
// application's name in its place.
TEST_F(EditFormTest, the_dialog_shows_no_title_text)
{
    const QString title = editForm->windowTitle();
    EXPECT_FALSE(title.isEmpty()) << "an empty title bar shows the application's name";
    EXPECT_TRUE(title.trimmed().isEmpty()) << title.toStdString();
}
