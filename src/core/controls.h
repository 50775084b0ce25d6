// The controls of the main window, by the names the program gives them, with their
// captions. The core names a control when it moves the focus or enables a button; the window
// and the replay tool map these names to their own controls.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vornel {

enum class Control {
    edtExpression,
    btn1, btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9, btn0,
    btnDecimal, btnPlus, btnMinus, btnMultiply, btnDivide,
    btnEnter, ItogButton, SpaceButton,
    btnClear, btnBackSpace, btnPrint, OffButton, SaveButton, LoadButton,
    ClearTapeButton, RewindButton, EditButton, InsertButton, DelButton,
    ResultListBox, PrecisionGroup, PrintSelectGroup, PrintColGroup,
};
inline constexpr int kControlCount = static_cast<int>(Control::PrintColGroup) + 1;

// The 18 buttons that EnableKeypad switches together, in the order it switches them.
inline constexpr std::array<Control, 18> kKeypad = {
    Control::btn1, Control::btn2, Control::btn3, Control::btn4, Control::btn5, Control::btn6,
    Control::btn7, Control::btn8, Control::btn9, Control::btn0, Control::btnDecimal,
    Control::btnPlus, Control::btnMinus, Control::btnMultiply, Control::btnDivide,
    Control::btnEnter, Control::ItogButton, Control::SpaceButton,
};

// The face of the tape view's font, which a print on the system printer uses too; the window
// substitutes an installed fixed-pitch face where it is missing.
inline constexpr std::string_view kTapeFontFace = "Courier";

std::string_view controlName(Control c);
std::optional<Control> controlByName(std::string_view name);
// The caption as the window shows it, "&" mnemonics included ("&C", "+=(Enter)").
std::string_view controlCaption(Control c);
bool isButton(Control c);
// What the control does, for a screen reader ("Plus", "Subtotal", "Clear entry", "Tape").
std::string_view controlAccessibleName(Control c);

// Menu items of the main menu that run a command.
enum class MenuItem {
    Load1, Save1, Print1, Exit1, Insert1, Edit2, Delete1, Search1, Searchagain1, Rewind1,
    CleearTape1, About1,
};
std::string_view menuItemName(MenuItem m);
std::optional<MenuItem> menuItemByName(std::string_view name);

} // namespace vornel
