// Amount search: "Search" asks for an amount with the amount entry dialog and selects the first
// line from the top that shows it; "Search again" looks below the selected line for the amount
// the dialog's field still holds. Neither touches the calculator state or the entry field, and
// neither gives edtExpression the focus.
#include "core/editform.h"
#include "core/errors.h"
#include "core/form.h"

namespace vornel {

namespace {
// The amount shown with two decimals, right-aligned in at least 22 characters, whatever the
// precision mode; its leading blanks are part of it. Formed afresh by every search.
std::string searchText(const EditForm& dialog)
{
    return AmountField(ParseAmount(dialog.text()), PrecisionMode::TwoDecimals);
}

// Selects the first line from `start` on that holds the search text; nothing changes when no
// line does. The search does not wrap.
void selectMatch(Tape& tape, long start, const std::string& needle)
{
    const long count = static_cast<long>(tape.count());
    for (long i = start; i < count; ++i) {
        if (tape.line(i).find(needle) != std::string_view::npos) {
            tape.select(i);
            return;
        }
    }
}
} // namespace

// The operator chosen in the dialog is ignored.
void Form::Search1Click()
{
    try {
        EditForm& dialog = m_platform.dialogs.editForm();
        dialog.setText("");
        m_platform.dialogs.describeEditForm(EditFormUse::Search);
        if (m_platform.dialogs.showEditForm() != ModalResult::Ok)
            return;
        selectMatch(m_tape, 0, searchText(dialog));
    } catch (const VornelError&) {
    }
}

void Form::Searchagain1Click()
{
    try {
        selectMatch(m_tape, m_tape.selected() + 1, searchText(m_platform.dialogs.editForm()));
    } catch (const VornelError&) {
    }
}

} // namespace vornel
