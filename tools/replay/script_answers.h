// The answers a script queues for the modal dialogs, read once from their lines: which dialog
// takes each, the file name of a file dialog's answer, and the tokens of the amount entry
// dialog's answer. Each session maps them to its own actions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::replay {

enum class AnswerKind { SaveFile, OpenFile, FileCancel, PrintOk, PrintCancel, EditForm };

// The action that queues the answer ("savefile", "printok", ...).
std::string_view answerName(AnswerKind kind);
std::optional<AnswerKind> answerByName(std::string_view name);

// What one token of an `editform` answer does in the dialog.
enum class EditFormKey {
    Delete, // erases the character after the caret, or the selection
    Home,
    End,
    Left,
    Right,
    SelectAll,
    Plus, // the clicks on the operator buttons
    Minus,
    Mul,
    Div,
    Exit,      // a click on the dialog's close button
    CloseBox,  // the dialog's close box
    Character, // one character, given by its name
    Text,      // any other word: its characters typed one by one
};

struct EditFormToken {
    EditFormKey key;
    std::string word; // as the script wrote it: the characters of Text, and for messages
    char character = 0;
};

// The token a word of an `editform` line stands for.
EditFormToken editFormToken(const std::string& word);
// The operator button of Plus, Minus, Mul and Div: '+', '-', '*', '/'; 0 for any other key.
char operatorOf(EditFormKey key);

struct Answer {
    AnswerKind kind;
    std::string file;                  // savefile, openfile
    std::vector<EditFormToken> tokens; // editform
    int line = 0;
};

} // namespace vornel::replay
