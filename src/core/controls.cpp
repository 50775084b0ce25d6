// Names and captions of the main window's controls and menu items.
#include "core/controls.h"

namespace vornel {

namespace {
struct ControlInfo {
    std::string_view name;
    std::string_view caption;
    bool button;
};

constexpr std::array<ControlInfo, kControlCount> kControls = {{
    {"edtExpression", "", false},
    {"btn1", "1", true}, {"btn2", "2", true}, {"btn3", "3", true}, {"btn4", "4", true},
    {"btn5", "5", true}, {"btn6", "6", true}, {"btn7", "7", true}, {"btn8", "8", true},
    {"btn9", "9", true}, {"btn0", "0", true},
    {"btnDecimal", ".", true}, {"btnPlus", "+", true}, {"btnMinus", "-", true},
    {"btnMultiply", "*", true}, {"btnDivide", "/", true},
    {"btnEnter", "+=(Enter)", true}, {"ItogButton", "= (Done)", true},
    {"SpaceButton", "000 (Space)", true},
    {"btnClear", "&C", true}, {"btnBackSpace", "Backspace", true}, {"btnPrint", "&Print", true},
    {"OffButton", "&Off", true}, {"SaveButton", "&Save", true}, {"LoadButton", "&Load", true},
    {"ClearTapeButton", "Clear&Tape", true}, {"RewindButton", "Re&wind", true},
    {"EditButton", "&Edit", true}, {"InsertButton", "&Insert", true},
    {"DelButton", "&Delete", true},
    {"ResultListBox", "", false}, {"PrecisionGroup", "Prec", false},
    {"PrintSelectGroup", "Print To:", false}, {"PrintColGroup", "Columns", false},
}};

constexpr std::array<std::string_view, 12> kMenuItems = {
    "Load1", "Save1", "Print1", "Exit1", "Insert1", "Edit2", "Delete1", "Search1",
    "Searchagain1", "Rewind1", "CleearTape1", "About1",
};
} // namespace

namespace {
constexpr std::array<std::string_view, kControlCount> kAccessibleNames = {
    "Amount entry",
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
    "Decimal point", "Plus", "Minus", "Multiply", "Divide",
    "Subtotal", "Total", "Three zeros",
    "Clear entry", "Backspace", "Print tape", "Off", "Save tape", "Load tape",
    "Clear tape", "Rewind tape", "Edit tape line", "Insert tape line", "Delete tape line",
    "Tape", "Precision", "Print to", "Print columns",
};
} // namespace

std::string_view controlAccessibleName(Control c) { return kAccessibleNames[static_cast<int>(c)]; }

std::string_view controlName(Control c) { return kControls[static_cast<int>(c)].name; }
std::string_view controlCaption(Control c) { return kControls[static_cast<int>(c)].caption; }
bool isButton(Control c) { return kControls[static_cast<int>(c)].button; }

std::optional<Control> controlByName(std::string_view name)
{
    for (int i = 0; i < kControlCount; ++i)
        if (kControls[i].name == name)
            return static_cast<Control>(i);
    return std::nullopt;
}

std::string_view menuItemName(MenuItem m) { return kMenuItems[static_cast<int>(m)]; }

std::optional<MenuItem> menuItemByName(std::string_view name)
{
    for (std::size_t i = 0; i < kMenuItems.size(); ++i)
        if (kMenuItems[i] == name)
            return static_cast<MenuItem>(i);
    return std::nullopt;
}

} // namespace vornel
