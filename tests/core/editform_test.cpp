// The amount entry dialog's key filter and buttons: what is typed, what ends the dialog and
// with which result, and OpSign.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editform.h"
#include "fake_platform.h"
#include "row_name.h"

using namespace vornel;
using vornel::testing::FakeEditFormView;
using vornel::testing::RowName;

namespace {

// Drives EditForm over a FakeEditFormView and checks how it answers keys and button clicks.
// Edit1KeyPress takes the key by reference and sets it to 0 to refuse it; a key left as it was is
// for the field to insert, while an operator or Enter is swallowed and ends the dialog with OK.
// OpSign carries the chosen operator out of the dialog. view.open() must come before the keys,
// since it clears the ended flag and the result of an earlier showing.
struct KeyCase {
    const char* what;
    std::string textBefore;
    char key;
    bool typed;
    bool ends; // with OK
    char opSignAfter;
};

class EditFormKeyFilter : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EditFormKeyFilter, filter_table)
{
    const KeyCase& c = GetParam();
    FakeEditFormView view;
    EditForm form(view);
    // Starting from Times makes a change of OpSign visible: keys that are refused or typed must
    // leave '*' behind.
    form.OpSign = Operator::Times;
    view.setText(c.textBefore);
    view.open();
    char k = c.key;
    form.Edit1KeyPress(k);
    EXPECT_EQ(k != 0, c.typed);
    if (c.typed)
        EXPECT_EQ(k, c.key);
    EXPECT_EQ(view.ended, c.ends);
    if (c.ends)
        EXPECT_EQ(view.result, ModalResult::Ok);
    EXPECT_EQ(operatorMark(form.OpSign), c.opSignAfter);
    // The filter itself writes no text, not even for a key it lets through.
    EXPECT_EQ(view.text(), c.textBefore);
}

INSTANTIATE_TEST_SUITE_P(
    EditFormKeys, EditFormKeyFilter,
    ::testing::Values(KeyCase{"a digit", "12", '7', true, false, '*'},
                      KeyCase{"zero", "", '0', true, false, '*'},
                      KeyCase{"the first point", "12", '.', true, false, '*'},
                      KeyCase{"a second point anywhere in the text", "1.2", '.', false, false, '*'},
                      KeyCase{"plus ends with OK", "12", '+', false, true, '+'},
                      KeyCase{"minus is an operator, never a sign", "", '-', false, true, '-'},
                      KeyCase{"times", "3", '*', false, true, '*'},
                      KeyCase{"divide", "3", '/', false, true, '/'},
                      KeyCase{"Enter ends with OK and keeps OpSign", "", '\r', false, true, '*'},
                      KeyCase{"Backspace is refused", "12", '\b', false, false, '*'},
                      KeyCase{"the blank is refused", "12", ' ', false, false, '*'},
                      KeyCase{"the thousands separator is refused", "12", ',', false, false, '*'},
                      KeyCase{"a letter is refused", "12", 'e', false, false, '*'},
                      KeyCase{"equals is no operator here", "12", '=', false, false, '*'},
                      KeyCase{"a line feed is not Enter", "12", '\n', false, false, '*'}),
    RowName());

TEST(EditFormKeys, typing_a_second_point_is_refused)
{
    FakeEditFormView view;
    EditForm form(view);
    view.open();
    // The second point is dropped and the 3 still goes in, so the keys 1.2.3 leave 1.23.
    vornel::testing::typing("1.2.3")(form, view);
    EXPECT_EQ(view.text(), "1.23");
    EXPECT_FALSE(view.ended);
}

TEST(EditFormButtons, operator_buttons_set_opsign_focus_edit1_and_end_with_ok)
{
    for (char caption : std::string("+-*/")) {
        // Each caption gets a new view because open() does not reset the focus count, which must
        // be exactly 1.
        FakeEditFormView view;
        EditForm form(view);
        view.open();
        form.PlusButtonClick(caption);
        EXPECT_EQ(operatorMark(form.OpSign), caption);
        EXPECT_EQ(view.focusCalls, 1);
        EXPECT_TRUE(view.ended);
        EXPECT_EQ(view.result, ModalResult::Ok);
    }
}

TEST(EditFormButtons, exit_focuses_edit1_and_cancels_keeping_text_and_opsign)
{
    FakeEditFormView view;
    EditForm form(view);
    form.OpSign = Operator::Divide;
    view.setText("42");
    view.open();
    form.CloseButtonClick();
    EXPECT_EQ(view.focusCalls, 1);
    EXPECT_TRUE(view.ended);
    EXPECT_EQ(view.result, ModalResult::Cancel);
    EXPECT_EQ(form.OpSign, Operator::Divide);
    // Cancelling clears nothing: the text and OpSign stay in the form after it ends.
    EXPECT_EQ(form.text(), "42");
}

} // namespace
