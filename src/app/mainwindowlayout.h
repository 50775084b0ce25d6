// The main window's layout: its controls' places, sizes and fonts in tab order, the places of
// the radio buttons in their groups, and its menus. The window is built from these tables; the
// start-up benchmark builds its floor of plain Qt widgets from the same ones.
#pragma once

#include <QFont>
#include <QRect>
#include <iterator>
#include <span>
#include <string_view>

#include "app/fonts.h"
#include "core/controls.h"

namespace vornel::app {

// The fonts of the window's controls, by face and pixel height; "MS Sans Serif" and "Arial" are
// bold. Window is the window's own font, "MS Sans Serif", 13, bold.
enum class ControlFont { Window, Sans11, Sans16, Sans24, Arial24, Courier16, Courier29 };

inline QFont fontOf(ControlFont f)
{
    switch (f) {
    case ControlFont::Window:
        return sansFont(13, true);
    case ControlFont::Sans11:
        return sansFont(11, true);
    case ControlFont::Sans16:
        return sansFont(16, true);
    case ControlFont::Sans24:
    case ControlFont::Arial24:
        return sansFont(24, true);
    case ControlFont::Courier16:
        return fixedFont(16);
    case ControlFont::Courier29:
        return fixedFont(29);
    }
    return sansFont(13, true);
}

// The menu bar's face.
inline QFont menuFont()
{
    return sansFont(13, false);
}

struct Placement {
    vornel::Control control;
    QRect geometry;
    ControlFont font;
    // For a radio group: whether its buttons are tab stops (the group box itself never is).
    bool tabStop;
};

// The main window's controls in tab order: the Tab key visits them in this order and skips those
// that are no tab stop. Positions and sizes are pixels of the client area.
inline constexpr Placement kLayout[] = {
    {vornel::Control::edtExpression, {284, 140, 329, 42}, ControlFont::Courier29, true},
    {vornel::Control::btn1, {284, 236, 37, 29}, ControlFont::Window, false},
    {vornel::Control::btn2, {332, 236, 37, 29}, ControlFont::Window, false},
    {vornel::Control::btn3, {379, 236, 38, 29}, ControlFont::Window, false},
    {vornel::Control::btn4, {284, 272, 37, 29}, ControlFont::Window, false},
    {vornel::Control::btn5, {332, 272, 37, 29}, ControlFont::Window, false},
    {vornel::Control::btn6, {379, 272, 38, 29}, ControlFont::Window, false},
    {vornel::Control::btn7, {284, 308, 37, 29}, ControlFont::Window, false},
    {vornel::Control::btn8, {332, 308, 37, 29}, ControlFont::Window, false},
    {vornel::Control::btn9, {379, 308, 38, 29}, ControlFont::Window, false},
    {vornel::Control::btn0, {284, 344, 37, 29}, ControlFont::Window, false},
    {vornel::Control::btnDecimal, {284, 200, 37, 29}, ControlFont::Sans24, false},
    {vornel::Control::btnDivide, {428, 308, 37, 29}, ControlFont::Window, false},
    {vornel::Control::btnMultiply, {476, 308, 37, 29}, ControlFont::Arial24, false},
    {vornel::Control::btnMinus, {476, 272, 37, 29}, ControlFont::Sans24, false},
    {vornel::Control::btnPlus, {428, 272, 37, 29}, ControlFont::Sans24, false},
    {vornel::Control::ItogButton, {427, 236, 86, 29}, ControlFont::Sans16, false},
    {vornel::Control::btnClear, {332, 200, 85, 29}, ControlFont::Sans11, false},
    {vornel::Control::btnBackSpace, {428, 200, 85, 29}, ControlFont::Sans11, false},
    {vornel::Control::btnPrint, {284, 100, 65, 29}, ControlFont::Sans11, false},
    {vornel::Control::btnEnter, {427, 344, 86, 29}, ControlFont::Sans16, false},
    {vornel::Control::ResultListBox, {8, 4, 265, 369}, ControlFont::Courier16, false},
    {vornel::Control::PrecisionGroup, {284, 0, 41, 85}, ControlFont::Sans11, true},
    {vornel::Control::ClearTapeButton, {528, 200, 85, 29}, ControlFont::Sans11, false},
    {vornel::Control::RewindButton, {528, 236, 85, 29}, ControlFont::Sans11, false},
    {vornel::Control::OffButton, {524, 100, 89, 29}, ControlFont::Window, false},
    {vornel::Control::EditButton, {528, 308, 85, 29}, ControlFont::Sans11, false},
    {vornel::Control::SaveButton, {440, 100, 65, 29}, ControlFont::Sans11, false},
    {vornel::Control::DelButton, {528, 344, 85, 29}, ControlFont::Sans11, false},
    {vornel::Control::InsertButton, {528, 272, 85, 29}, ControlFont::Sans11, false},
    {vornel::Control::PrintSelectGroup, {336, 0, 169, 85}, ControlFont::Window, true},
    {vornel::Control::PrintColGroup, {516, 0, 97, 85}, ControlFont::Window, true},
    {vornel::Control::LoadButton, {360, 100, 69, 29}, ControlFont::Window, true},
    {vornel::Control::SpaceButton, {332, 344, 85, 29}, ControlFont::Sans11, true},
};
static_assert(std::size(kLayout) == vornel::kControlCount, "every control has its place");

// Item `index` of `count` radio buttons in a group of `groupSize`: one column under the caption,
// spread over the group's height.
inline QRect radioItemGeometry(QSize groupSize, int index, int count)
{
    const int first = 18;
    const int step = (groupSize.height() - first - 4) / count;
    return {6, first + index * step, groupSize.width() - 10, step};
}

// A line of a menu: its object name (a MenuItem's name where it is one) and its caption; a
// separator has no caption.
struct MenuLine {
    std::string_view objectName;
    std::string_view caption;
};

inline constexpr MenuLine kFileMenu[] = {
    {"Load1", "Load"},
    {"Save1", "Save"},
    {"Print1", "Print"},
    {"PrintPreview1", "Print preview"},
    {"N2", ""},
    {"ReopenLast1", "Reopen last tape"},
    {"RecentTapes1", "Recent tapes"},
    {"ForgetRecentTapes1", "Forget recent tapes"},
    {"N7", ""},
    {"Exit1", "E&xit"},
};

// The Edit menu ends with the undo history and the clipboard, added beyond the original menu.
inline constexpr MenuLine kEditMenu[] = {
    {"Insert1", "Insert"},
    {"Edit2", "Edit"},
    {"Delete1", "Delete"},
    {"N3", ""},
    {"Search1", "Search"},
    {"Searchagain1", "Search again"},
    {"N4", ""},
    {"Rewind1", "Rewind"},
    {"CleearTape1", "CleearTape"},
    {"N5", ""},
    {"Undo1", "&Undo"},
    {"Redo1", "&Redo"},
    {"N6", ""},
    {"CopyTape1", "Copy &tape"},
    {"CopyAmounts1", "Copy &amounts"},
    {"PasteAmounts1", "&Paste amounts"},
};

// MainMenu1: a title of the menu bar with no lines ("About") is an item of the bar itself.
struct MenuTitle {
    std::string_view objectName;
    std::string_view caption;
    std::span<const MenuLine> lines;
};

inline constexpr MenuTitle kMenuBar[] = {
    {"N1", "&File", kFileMenu},
    {"Edit1", "&Edit", kEditMenu},
    {"About1", "About", {}},
};

} // namespace vornel::app
