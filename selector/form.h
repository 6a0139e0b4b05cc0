#pragma once
// The selector's one form: its record, the place of every field, the movement between fields and
// the form's run (first pass, editing, the function keys).
#include <array>
#include <string>

#include "platform/keys.h"

namespace vantor {

struct Selector;

constexpr int kFormFieldCount = 41;
constexpr int kScreenSlots = 36;
constexpr int kFirstSlotField = 6;  // slot n is field n + 5

struct SelectorForm {
    // fields[1] .. fields[41]; fields[0] is unused so that field numbers index directly.
    std::array<std::string, kFormFieldCount + 1> fields;
    int current = 1;
    int fieldCount = kFormFieldCount;
    int gridTop = 15;
    int gridLeft = 5;
    bool editing = false;  // false while the fields are only being shown
};

// Where a field sits on the screen and how much it holds.
struct FieldPlace {
    int row, col, width, limit;
};
FieldPlace fieldPlace(int field);

// Slot 1..36 to its screen place.
inline int slotRow(int slot) { return 15 + (slot - 1) / 6; }
inline int slotCol(int slot) { return 5 + ((slot - 1) % 6) * 12; }

enum class FieldGroup { Application, Template, Screens };
FieldGroup fieldGroup(int field);

// The field the editing keys move to from field `current` (the form's movement table); the same
// field for a key that does not move.
int fieldAfterKey(int current, KeyCode key);

// Defaults: the three directories are the current directory, every name empty.
void setFormDefaults(SelectorForm& form);
// The previous choices from VNTRC.GIF in the working directory; a missing or foreign file keeps
// the defaults, a read error puts them back.
void loadPreviousChoices(Selector& s);

// Shows (editable false) or edits the current field, with the group's "~k" commands around it.
void editCurrentField(Selector& s, bool editable, KeyCode& key);
// Shows one field as it stands, without editing it.
void showField(Selector& s, int field);

// The form from its first drawing to F9 (after a successful write) or F10; returns that key.
KeyCode runForm(Selector& s);

}  // namespace vantor
