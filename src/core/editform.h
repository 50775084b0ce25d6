// The amount entry dialog's logic: the key filter of its amount field, the four operator buttons
// and "Exit", and OpSign. One instance lives as long as the program; between showings the
// dialog keeps its amount text and its OpSign.
#pragma once

#include "core/number/operator.h"
#include "core/platform.h"

namespace vornel {

// The dialog's field Edit1 and its ending, as the platform provides them.
class EditFormView {
public:
    virtual ~EditFormView() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void focusEdit1() = 0;
    // Ends the modal showing with this result.
    virtual void endModal(ModalResult result) = 0;
};

class EditForm {
public:
    explicit EditForm(EditFormView& view) : m_view(view) {}

    // The operator chosen; None when none.
    Operator OpSign = Operator::None;

    // Filters a character typed into Edit1; sets key to 0 when it must not reach the field.
    void Edit1KeyPress(char& key);
    // One of the operator buttons; caption is its caption ("+", "-", "*", "/").
    void PlusButtonClick(char caption);
    void CloseButtonClick();

    std::string text() const { return m_view.text(); }
    void setText(const std::string& text) { m_view.setText(text); }

private:
    EditFormView& m_view;
};

} // namespace vornel
