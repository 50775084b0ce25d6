// Start-up of the main window, its own handlers (Off, Exit, About, a click on the tape) and the
// dispatch of clicks and menu choices to the handler each control names.
#include "core/form.h"

namespace vornel {

Form::Form(const Platform& platform, int viewRows) : m_platform(platform), m_tape(viewRows)
{
    SaveDialog1.name = "SaveDialog1";
    SaveDialog1.title = "Сохранить ленточку в файле";
    SaveDialog1.save = true;
    OpenDialog1.name = "OpenDialog1";
    OpenDialog1.mustExist = true;
    FormCreate();
}

// The number format ("." and ",") is fixed in the amount text itself, whatever the locale.
void Form::FormCreate()
{
    m_calculator.Accumulator = 0;
    m_calculator.PendingOp = Operator::None;
}

void Form::focusEntry()
{
    m_platform.window.setFocus(Control::edtExpression);
}

void Form::OffButtonClick()
{
    m_platform.window.closeMainWindow();
}
void Form::Exit1Click()
{
    m_platform.window.closeMainWindow();
}

// The focus goes back to where it was, which the platform's modal showing takes care of.
void Form::About1Click()
{
    m_platform.dialogs.showAboutBox();
}

void Form::ResultListBoxClick()
{
    focusEntry();
}

void Form::selectTapeLine(long i)
{
    m_tape.select(i);
    ResultListBoxClick();
}

void Form::moveTapeSelection(long i)
{
    m_tape.select(i);
}

void Form::clickPrecision(PrecisionMode mode)
{
    if (mode == m_precision)
        return;
    // The switch is one undo step with the rounding it brings.
    const Step step(*this);
    m_precision = mode;
    PrecisionGroupClick();
}

void Form::click(Control button)
{
    switch (button) {
    case Control::btn0:
    case Control::btn1:
    case Control::btn2:
    case Control::btn3:
    case Control::btn4:
    case Control::btn5:
    case Control::btn6:
    case Control::btn7:
    case Control::btn8:
    case Control::btn9:
        btn1Click(button);
        break;
    case Control::btnDecimal:
    case Control::btnPlus:
    case Control::btnMinus:
    case Control::btnMultiply:
    case Control::btnDivide:
        btnOprClick(button);
        break;
    case Control::btnEnter:
        btnEqualsClick();
        break;
    case Control::ItogButton:
        ItogButtonClick();
        break;
    case Control::SpaceButton:
        SpaceButtonClick();
        break;
    case Control::btnClear:
        btnClearClick();
        break;
    case Control::btnBackSpace:
        btnBackSpaceClick();
        break;
    case Control::btnPrint:
        btnPrintClick();
        break;
    case Control::OffButton:
        OffButtonClick();
        break;
    case Control::SaveButton:
        SaveButtonClick();
        break;
    case Control::LoadButton:
        LoadButtonClick();
        break;
    case Control::ClearTapeButton:
        ClearTapeButtonClick();
        break;
    case Control::RewindButton:
        RewindButtonClick();
        break;
    case Control::EditButton:
        EditButtonClick();
        break;
    case Control::InsertButton:
        InsertButtonClick();
        break;
    case Control::DelButton:
        DelButtonClick();
        break;
    case Control::edtExpression:
    case Control::ResultListBox:
    case Control::PrecisionGroup:
    case Control::PrintSelectGroup:
    case Control::PrintColGroup:
        break;
    }
}

// A menu command that does what a button does calls that button's handler.
void Form::menu(MenuItem item)
{
    switch (item) {
    case MenuItem::Load1:
        LoadButtonClick();
        break;
    case MenuItem::Save1:
        SaveButtonClick();
        break;
    case MenuItem::Print1:
        btnPrintClick();
        break;
    case MenuItem::Exit1:
        Exit1Click();
        break;
    case MenuItem::Insert1:
        InsertButtonClick();
        break;
    case MenuItem::Edit2:
        EditButtonClick();
        break;
    case MenuItem::Delete1:
        DelButtonClick();
        break;
    case MenuItem::Search1:
        Search1Click();
        break;
    case MenuItem::Searchagain1:
        Searchagain1Click();
        break;
    case MenuItem::Rewind1:
        RewindButtonClick();
        break;
    case MenuItem::CleearTape1:
        ClearTapeButtonClick();
        break;
    case MenuItem::About1:
        About1Click();
        break;
    case MenuItem::Undo1:
        Undo1Click();
        break;
    case MenuItem::Redo1:
        Redo1Click();
        break;
    case MenuItem::CopyTape1:
        CopyTape1Click();
        break;
    case MenuItem::CopyAmounts1:
        CopyAmounts1Click();
        break;
    case MenuItem::PasteAmounts1:
        PasteAmounts1Click();
        break;
    case MenuItem::ReopenLast1:
        ReopenLast1Click();
        break;
    }
}

} // namespace vornel
