// The table of the main window's controls and the names of its menu items.
#include "core/controls.h"

#include "core/number/amount.h"

namespace vornel {

namespace {

using Items = std::array<std::string_view, 3>;

// An item's position in its array is the index the radio group reports, so reordering the texts
// changes what a stored or scripted number selects. Precision "2" sits at index 1, and
// precisionModeOfItem casts that index straight to the mode.
constexpr Items kPrecisionItems = {"0", "2", "F"};
constexpr Items kPrintSelectItems = {"Windows Printer", "Dos LPT1 Epson", "Dos LPT2 Epson"};
constexpr Items kPrintColItems = {"1 colomn", "3 column", "4 colomn"};

// The rows of kControls fill these fields by position, so a new field in the middle would shift
// the values of every row. Rows that stop after `button` take the defaults below.
struct ControlInfo {
    Control control;
    std::string_view name;
    std::string_view caption;
    std::string_view accessibleName;
    bool button;
    // A radio group's items and the one selected at start; no items for other controls.
    Items items{};
    // -1 marks a control that is no radio group. `items` can't show this itself, since the array
    // has three elements even when none is given.
    int startItem = -1;
};

// In the order of Control, which the check below holds to.
constexpr std::array<ControlInfo, kControlCount> kControls = {{
    {Control::edtExpression, "edtExpression", "", "Amount entry", false},
    {Control::btn1, "btn1", "1", "1", true},
    {Control::btn2, "btn2", "2", "2", true},
    {Control::btn3, "btn3", "3", "3", true},
    {Control::btn4, "btn4", "4", "4", true},
    {Control::btn5, "btn5", "5", "5", true},
    {Control::btn6, "btn6", "6", "6", true},
    {Control::btn7, "btn7", "7", "7", true},
    {Control::btn8, "btn8", "8", "8", true},
    {Control::btn9, "btn9", "9", "9", true},
    {Control::btn0, "btn0", "0", "0", true},
    {Control::btnDecimal, "btnDecimal", ".", "Decimal point", true},
    {Control::btnPlus, "btnPlus", "+", "Plus", true},
    {Control::btnMinus, "btnMinus", "-", "Minus", true},
    {Control::btnMultiply, "btnMultiply", "*", "Multiply", true},
    {Control::btnDivide, "btnDivide", "/", "Divide", true},
    {Control::btnEnter, "btnEnter", "+=(Enter)", "Subtotal", true},
    {Control::ItogButton, "ItogButton", "= (Done)", "Total", true},
    {Control::SpaceButton, "SpaceButton", "000 (Space)", "Three zeros", true},
    {Control::btnClear, "btnClear", "&C", "Clear entry", true},
    {Control::btnBackSpace, "btnBackSpace", "Backspace", "Backspace", true},
    {Control::btnPrint, "btnPrint", "&Print", "Print tape", true},
    {Control::OffButton, "OffButton", "&Off", "Off", true},
    {Control::SaveButton, "SaveButton", "&Save", "Save tape", true},
    {Control::LoadButton, "LoadButton", "&Load", "Load tape", true},
    {Control::ClearTapeButton, "ClearTapeButton", "Clear&Tape", "Clear tape", true},
    {Control::RewindButton, "RewindButton", "Re&wind", "Rewind tape", true},
    {Control::EditButton, "EditButton", "&Edit", "Edit tape line", true},
    {Control::InsertButton, "InsertButton", "&Insert", "Insert tape line", true},
    {Control::DelButton, "DelButton", "&Delete", "Delete tape line", true},
    {Control::ResultListBox, "ResultListBox", "", "Tape", false},
    {Control::PrecisionGroup, "PrecisionGroup", "Prec", "Precision", false, kPrecisionItems,
     precisionItemOf(PrecisionMode::TwoDecimals)},
    {Control::PrintSelectGroup, "PrintSelectGroup", "Print To:", "Print to", false,
     kPrintSelectItems, 1},
    {Control::PrintColGroup, "PrintColGroup", "Columns", "Print columns", false, kPrintColItems, 1},
}};

// Runs at compile time. If the rows of btn1 and btn2 were swapped, index 1 would hold btn2, whose
// value is 2, and the build would stop. A missing row fails too: the last element would then be
// zero-filled and read as edtExpression.
constexpr bool inControlOrder()
{
    for (int i = 0; i < kControlCount; ++i)
        if (static_cast<int>(kControls[i].control) != i)
            return false;
    return true;
}
static_assert(inControlOrder(), "kControls must list the controls in the order of Control");

// The value of a MenuItem is its index here: Undo1 is 12 and finds "Undo1" at position 12. A new
// item must take the same place in the enum and in this list, because both lookups below convert
// by position alone.
constexpr std::array<std::string_view, kMenuItemCount> kMenuItems = {
    "Load1",   "Save1",   "Print1",       "Exit1",        "Insert1",       "Edit2",
    "Delete1", "Search1", "Searchagain1", "Rewind1",      "CleearTape1",   "About1",
    "Undo1",   "Redo1",   "CopyTape1",    "CopyAmounts1", "PasteAmounts1", "ReopenLast1",
};

// Indexes without a search or a range check, relying on the order asserted above; `c` must be one
// of the enumerators.
const ControlInfo& info(Control c)
{
    return kControls[static_cast<int>(c)];
}

} // namespace

std::string_view controlName(Control c)
{
    return info(c).name;
}
std::string_view controlCaption(Control c)
{
    return info(c).caption;
}
std::string_view controlAccessibleName(Control c)
{
    return info(c).accessibleName;
}
bool isButton(Control c)
{
    return info(c).button;
}

// The span views the static table, so it stays valid for the whole run. That holds because `i` is
// a reference; a local copy would leave the span dangling.
std::span<const std::string_view> radioItems(Control group)
{
    const ControlInfo& i = info(group);
    // Without this test a plain button would yield three empty texts instead of an empty span.
    if (i.startItem < 0)
        return {};
    return i.items;
}

// Gives -1 for a control that is no radio group, so check before using it as an index.
int radioStartItem(Control group)
{
    return info(group).startItem;
}

// The match is exact, case included: "btnPlus" is found, "btnplus" gives nullopt.
std::optional<Control> controlByName(std::string_view name)
{
    for (const ControlInfo& i : kControls)
        if (i.name == name)
            return i.control;
    return std::nullopt;
}

std::string_view menuItemName(MenuItem m)
{
    return kMenuItems[static_cast<int>(m)];
}

// The inverse of menuItemName: "Edit2" matches at index 5, which is cast back to MenuItem::Edit2.
// An unknown name gives nullopt.
std::optional<MenuItem> menuItemByName(std::string_view name)
{
    for (std::size_t i = 0; i < kMenuItems.size(); ++i)
        if (kMenuItems[i] == name)
            return static_cast<MenuItem>(i);
    return std::nullopt;
}

} // namespace vornel
