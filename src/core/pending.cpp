// Commands whose behaviour is still being built. Each throws until its own file replaces it;
// vornel-replay refuses their actions with "not supported yet" before they can run.
#include <stdexcept>

#include "core/editform.h"
#include "core/form.h"

namespace vornel {

namespace {
[[noreturn]] void notYet(const char* what) { throw std::logic_error(std::string("not supported yet: ") + what); }
} // namespace

void Form::RecalcTape() { notYet("RecalcTape"); }
void Form::EditButtonClick() { notYet("Edit"); }
void Form::InsertButtonClick() { notYet("Insert"); }
void Form::DelButtonClick() { notYet("Delete"); }
void Form::RewindButtonClick() { notYet("Rewind"); }
void Form::ClearTapeButtonClick() { notYet("ClearTape"); }
void Form::Search1Click() { notYet("Search"); }
void Form::Searchagain1Click() { notYet("Search again"); }
void Form::SaveButtonClick() { notYet("Save"); }
void Form::LoadButtonClick() { notYet("Load"); }
void Form::btnPrintClick() { notYet("Print"); }
void EditForm::Edit1KeyPress(char&) { notYet("Edit1KeyPress"); }
void EditForm::PlusButtonClick(char) { notYet("PlusButtonClick"); }
void EditForm::CloseButtonClick() { notYet("CloseButtonClick"); }

} // namespace vornel
