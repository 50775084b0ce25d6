// The amount entry dialog EditForm: the amount field Edit1, the four operator buttons and
// "Exit". The logic (the key filter, OpSign, how a showing ends) is the core's vornel::EditForm;
// this dialog is its view. One dialog lives as long as the program and keeps its text and
// OpSign between showings.
#pragma once

#include <QDialog>

#include "core/editform.h"
#include "core/platform.h"

class QPushButton;

namespace vornel::app {

class FilteredLineEdit;
class HandlerRunner;

class EditFormDialog : public QDialog, public vornel::EditFormView {
    Q_OBJECT
public:
    explicit EditFormDialog(QWidget* parent = nullptr);

    vornel::EditForm& editForm() { return m_editForm; }
    // The seam through which the dialog's handlers run; the main window's.
    void setHandlerRunner(const HandlerRunner* runner) { m_runner = runner; }

    // Shows the dialog modally, centred, the whole text selected; returns how it ended.
    vornel::ModalResult showModal();
    // What the next showing asks for, as a screen reader reads it in the dialog's description.
    void describe(vornel::EditFormUse use);

    FilteredLineEdit* edit1() const { return m_edit1; }
    QPushButton* button(char caption) const;
    QPushButton* closeButton() const { return m_closeButton; }

    // EditFormView
    std::string text() const override;
    void setText(const std::string& text) override;
    void focusEdit1() override;
    void endModal(vornel::ModalResult result) override;

    // Escape and the close box end the dialog as "Exit" does.
    void reject() override;

private:
    void run(const std::function<void()>& handler);

    vornel::EditForm m_editForm;
    const HandlerRunner* m_runner = nullptr;
    FilteredLineEdit* m_edit1;
    QPushButton* m_opButtons[4];
    QPushButton* m_closeButton;
};

} // namespace vornel::app
