// The answers of a script and the tokens of the amount entry dialog's answer.
#include "script_answers.h"

#include <array>
#include <utility>

#include "script_text.h"

namespace vornel::replay {

namespace {

// Read in both directions, by answerName() and answerByName(), so a new AnswerKind needs its row
// here; without one, answerName() gives an empty view and answerByName() cannot find it.
constexpr std::array<std::pair<AnswerKind, std::string_view>, 6> kAnswerNames = {{
    {AnswerKind::SaveFile, "savefile"},
    {AnswerKind::OpenFile, "openfile"},
    {AnswerKind::FileCancel, "filecancel"},
    {AnswerKind::PrintOk, "printok"},
    {AnswerKind::PrintCancel, "printcancel"},
    {AnswerKind::EditForm, "editform"},
}};

constexpr std::array<std::pair<EditFormKey, std::string_view>, 12> kEditFormKeys = {{
    {EditFormKey::Delete, "Delete"},
    {EditFormKey::Home, "Home"},
    {EditFormKey::End, "End"},
    {EditFormKey::Left, "Left"},
    {EditFormKey::Right, "Right"},
    {EditFormKey::SelectAll, "SelectAll"},
    {EditFormKey::Plus, "Plus"},
    {EditFormKey::Minus, "Minus"},
    {EditFormKey::Mul, "Mul"},
    {EditFormKey::Div, "Div"},
    {EditFormKey::Exit, "Exit"},
    {EditFormKey::CloseBox, "CloseBox"},
}};

} // namespace

std::string_view answerName(AnswerKind kind)
{
    for (const auto& [k, name] : kAnswerNames)
        if (k == kind)
            return name;
    return {};
}

std::optional<AnswerKind> answerByName(std::string_view name)
{
    for (const auto& [k, n] : kAnswerNames)
        if (n == name)
            return k;
    return std::nullopt;
}

// The order of the tests decides: key names win over character names, and a word that is neither
// becomes Text. Key names match whole and with their case, so "Home" presses the key, while "home"
// goes on to parseCharName() and, if refused there, is typed as h, o, m, e.
EditFormToken editFormToken(const std::string& word)
{
    for (const auto& [key, name] : kEditFormKeys)
        if (name == word)
            return {key, word};
    char c;
    // c is read only after parseCharName() has returned true; a Text token keeps its character at
    // the default 0.
    if (parseCharName(word, c))
        return {EditFormKey::Character, word, c};
    return {EditFormKey::Text, word};
}

char operatorOf(EditFormKey key)
{
    switch (key) {
    case EditFormKey::Plus:
        return '+';
    case EditFormKey::Minus:
        return '-';
    case EditFormKey::Mul:
        return '*';
    case EditFormKey::Div:
        return '/';
    default:
        return 0;
    }
}

} // namespace vornel::replay
