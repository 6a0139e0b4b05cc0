#pragma once
// The single-line field editor the three programs share. What differs between them (the kind
// letters they know, where keys come from, the longest text, the number modes) is fixed when the
// program builds its options record; the editing itself is one piece of code.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "uilib/ui.h"

namespace vantor {

// How a kind letter converts an accepted character.
enum class KindConvert { None, Upper, Lower };

// One kind letter of a mask: which printable characters its positions accept, how they are
// converted, and the message shown on the message line when a character is refused.
struct KindRule {
    char letter = 'X';
    bool acceptsAll = false;   // every printable character (then `accepts` is unused)
    std::string accepts;       // the characters accepted, before conversion, when not acceptsAll
    KindConvert convert = KindConvert::None;
    std::string refusal;       // empty: refused characters are dropped silently
};

enum class KeySource { Bios, Manager };  // readKey or readManagerKey

// Which number modes a program derives from the mask.
enum class NumberModes {
    None,      // generator
    Selector,  // numeric: all "#" or all "9"; decimal: "#"*, ".", "#"+
    Menu,      // numeric: all "9"; decimal: "#"*, ".", "#"*
};

struct FieldEditorOptions {
    std::vector<KindRule> kinds;
    KeySource keySource = KeySource::Bios;
    std::size_t longestText = 80;
    NumberModes numberModes = NumberModes::None;
};

// The three programs' editors.
FieldEditorOptions generatorEditorOptions();
FieldEditorOptions selectorEditorOptions();
FieldEditorOptions menuEditorOptions();

// The number mode a mask (already extended to the field's width) puts the field in.
enum class NumberMode { None, Numeric, Decimal };
NumberMode numberModeOf(NumberModes modes, std::string_view preparedMask);

// The mask as the editor uses it: empty means "X"; shorter than width: its last character repeated.
std::string prepareMask(std::string_view mask, int width);

// Edits one field at (column, row), width positions wide, under mask. text is the field's content in
// and the edited text out (trailing blanks removed, cut to the options' longest text). key is the
// last key read: the one that ended the edit (a forward, backward, function or other command key;
// Right on the last position; Left on the first editable position; or the key of the character that
// filled the last position). key is left unchanged when nothing was read (a field not editable, or
// one without an editable position).
void editField(Ui& ui, const FieldEditorOptions& options, std::string& text, int row, int column, int width,
               std::string_view mask, bool editable, int foreground, int background, KeyCode& key);

// A Y/N question at (column, row): repeats a one-position "U" edit until text is "Y" or "N",
// showing "You must enter a Y or N" after any other answer. The caller puts the proposed answer
// into text first. A field that is not editable can never be answered: the text is returned as it
// stands after one showing, whatever it holds.
void askYesNo(Ui& ui, const FieldEditorOptions& options, std::string& text, int row, int column, bool editable,
              int foreground, int background, KeyCode& key);

// The command key lists of the editor (each ended by 0).
extern const KeyCode kEditingKeys[];
extern const KeyCode kForwardKeys[];
extern const KeyCode kBackwardKeys[];
extern const KeyCode kFunctionKeys[];
extern const KeyCode kOtherKeys[];

}  // namespace vantor
