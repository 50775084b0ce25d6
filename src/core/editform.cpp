// The amount entry dialog's logic: the key filter of Edit1, the operator buttons and "Exit".
// The dialog ends with OK through an operator key or button or Enter, and with Cancel through
// "Exit" (which the Escape key presses) or the close box.
#include "core/editform.h"

namespace vornel {

// "-" is always an operator here, never a sign, so no negative amount can be typed. Backspace
// is refused; characters are erased with the Delete key, which types no character.
void EditForm::Edit1KeyPress(char& key)
{
    const char c = key;
    if (c >= '0' && c <= '9')
        return;
    switch (c) {
    case '.':
        // The whole text counts, also a "." in the selection that the key would replace.
        if (m_view.text().find('.') != std::string::npos)
            key = 0;
        return;
    case '+':
    case '-':
    case '*':
    case '/':
        key = 0;
        OpSign = operatorOfMark(c);
        m_view.endModal(ModalResult::Ok);
        return;
    case '\r':
        key = 0;
        m_view.endModal(ModalResult::Ok);
        return;
    default:
        key = 0;
        return;
    }
}

// Shared by the four operator buttons. Edit1 takes the focus before the dialog ends, so that
// the next showing begins in the amount field.
void EditForm::PlusButtonClick(char caption)
{
    OpSign = operatorOfMark(caption);
    m_view.focusEdit1();
    m_view.endModal(ModalResult::Ok);
}

void EditForm::CloseButtonClick()
{
    m_view.focusEdit1();
    m_view.endModal(ModalResult::Cancel);
}

} // namespace vornel
