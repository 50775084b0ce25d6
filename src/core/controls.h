// The controls of the main window, by the names the program gives them: one table with each
// control's caption, its name for a screen reader, whether it is a button, and for a radio group
// its items and the item selected at start. The core names a control when it moves the focus or
// enables a button and starts its radio choices from this table; the window, the replay tool and
// the tests build their controls from it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/number/amount.h"

namespace vornel {

enum class Control {
    edtExpression,
    btn1,
    btn2,
    btn3,
    btn4,
    btn5,
    btn6,
    btn7,
    btn8,
    btn9,
    btn0,
    btnDecimal,
    btnPlus,
    btnMinus,
    btnMultiply,
    btnDivide,
    btnEnter,
    ItogButton,
    SpaceButton,
    btnClear,
    btnBackSpace,
    btnPrint,
    OffButton,
    SaveButton,
    LoadButton,
    ClearTapeButton,
    RewindButton,
    EditButton,
    InsertButton,
    DelButton,
    ResultListBox,
    PrecisionGroup,
    PrintSelectGroup,
    PrintColGroup,
};
inline constexpr int kControlCount = static_cast<int>(Control::PrintColGroup) + 1;

// The 18 buttons that EnableKeypad switches together, in the order it switches them.
inline constexpr std::array<Control, 18> kKeypad = {
    Control::btn1,       Control::btn2,        Control::btn3,       Control::btn4,
    Control::btn5,       Control::btn6,        Control::btn7,       Control::btn8,
    Control::btn9,       Control::btn0,        Control::btnDecimal, Control::btnPlus,
    Control::btnMinus,   Control::btnMultiply, Control::btnDivide,  Control::btnEnter,
    Control::ItogButton, Control::SpaceButton,
};

// The amount fields, edtExpression and the amount entry dialog's Edit1, take at most this many
// typed characters; text the program sets is never cut.
inline constexpr int kTypedCharacterLimit = 18;

// The face of the tape view's font, which a print on the system printer uses too; the window
// substitutes an installed fixed-pitch face where it is missing.
inline constexpr std::string_view kTapeFontFace = "Courier";

std::string_view controlName(Control c);
std::optional<Control> controlByName(std::string_view name);
// The caption as the window shows it, "&" mnemonics included ("&C", "+=(Enter)", "Prec").
std::string_view controlCaption(Control c);
bool isButton(Control c);
// What the control does, for a screen reader ("Plus", "Subtotal", "Clear entry", "Tape").
std::string_view controlAccessibleName(Control c);
// The items of a radio group, in order; none for a control that is no radio group.
std::span<const std::string_view> radioItems(Control group);
// The index of the item a radio group selects at start ("2", "Dos LPT1 Epson", "3 column").
int radioStartItem(Control group);
// The precision mode that item `index` of PrecisionGroup chooses ("0", "2", "F" are the items 0,
// 1 and 2), and the item of a mode: where the window's radio items and the scripts' numbers meet
// the mode.
constexpr PrecisionMode precisionModeOfItem(int index)
{
    return static_cast<PrecisionMode>(index);
}
constexpr int precisionItemOf(PrecisionMode mode)
{
    return static_cast<int>(mode);
}

// Menu items of the main menu that run a command.
enum class MenuItem {
    Load1,
    Save1,
    Print1,
    Exit1,
    Insert1,
    Edit2,
    Delete1,
    Search1,
    Searchagain1,
    Rewind1,
    CleearTape1,
    About1,
    // Beyond the original menu: the undo history and the clipboard (Edit menu).
    Undo1,
    Redo1,
    CopyTape1,
    CopyAmounts1,
    PasteAmounts1,
    // The journal (File menu): the tape of the session that ended last.
    ReopenLast1,
};
inline constexpr int kMenuItemCount = static_cast<int>(MenuItem::ReopenLast1) + 1;
std::string_view menuItemName(MenuItem m);
std::optional<MenuItem> menuItemByName(std::string_view name);

} // namespace vornel
