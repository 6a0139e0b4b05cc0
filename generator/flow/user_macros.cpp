#include "generator/flow/user_macros.h"

#include "generator/core/builtin_macros.h"
#include "generator/core/conditions.h"
#include "generator/core/gen_run.h"
#include "generator/flow/messages.h"
#include "platform/text.h"

namespace vantor {

void clearUserMacros(UserMacroTables& t) {
    for (StringMacro& m : t.strings) {
        m.name.clear();
        m.value.clear();
        m.value.reserve(kMacroValueLength);
    }
    for (BooleanMacro& m : t.booleans) {
        m.name.clear();
        m.value = false;
    }
}

namespace {

template <class Table>
MacroSlot findIn(const Table& table, std::string_view name) {
    name = name.substr(0, kMacroNameLength);
    MacroSlot slot;
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        const std::string& n = table[i].name;
        if (n.empty()) {
            if (slot.free == 0) slot.free = i + 1;
        } else if (slot.found == 0 && n == name) {
            slot.found = i + 1;
        }
        if (slot.found != 0 && slot.free != 0) break;
    }
    return slot;
}

template <class Table>
bool removeFrom(Table& table, std::string_view name) {
    const MacroSlot slot = findIn(table, name);
    if (slot.found == 0) return false;
    table[slot.found - 1].name.clear();
    return true;
}

// The checks and steps a definition of either kind shares; store puts the value into the entry.
template <class Table, class Other, class Store>
MacroDefinition define(Table& table, Other& other, std::string_view name, Store store) {
    if (name.empty()) return MacroDefinition::Done;  // nothing to define
    if (findReservedName(name) != 0) return MacroDefinition::Reserved;
    if (name.size() > kMacroNameLength) return MacroDefinition::NameTooLong;
    char upper[kMacroNameLength];
    for (std::size_t i = 0; i < name.size(); ++i) upper[i] = upperChar(name[i]);
    const std::string_view key(upper, name.size());
    removeFrom(other, key);
    const MacroSlot slot = findIn(table, key);
    if (slot.found != 0) {
        store(table[slot.found - 1]);
        return MacroDefinition::Done;
    }
    if (slot.free == 0) return MacroDefinition::TableFull;
    table[slot.free - 1].name.assign(key);
    store(table[slot.free - 1]);
    return MacroDefinition::Done;
}

}  // namespace

MacroSlot findStringMacro(const UserMacroTables& t, std::string_view name) { return findIn(t.strings, name); }
MacroSlot findBooleanMacro(const UserMacroTables& t, std::string_view name) { return findIn(t.booleans, name); }

const std::string* stringMacroValue(const UserMacroTables& t, std::string_view name) {
    const MacroSlot slot = findStringMacro(t, name);
    return slot.found ? &t.strings[slot.found - 1].value : nullptr;
}

bool booleanMacroValue(const UserMacroTables& t, std::string_view name, bool& value) {
    const MacroSlot slot = findBooleanMacro(t, name);
    if (slot.found == 0) return false;
    value = t.booleans[slot.found - 1].value;
    return true;
}

int findReservedName(std::string_view name) {
    name = name.substr(0, kMacroNameLength);
    if (int i = findBuiltin(name)) return i;
    return findFlagName(name);
}

MacroDefinition defineStringMacro(UserMacroTables& t, std::string_view name, std::string_view value) {
    return define(t.strings, t.booleans, name,
                  [&](StringMacro& m) { m.value.assign(value.substr(0, kMacroValueLength)); });
}

MacroDefinition defineBooleanMacro(UserMacroTables& t, std::string_view name, bool value) {
    return define(t.booleans, t.strings, name, [&](BooleanMacro& m) { m.value = value; });
}

std::string definitionMessage(MacroDefinition d, std::string_view name, bool boolean) {
    switch (d) {
        case MacroDefinition::Done: return {};
        case MacroDefinition::Reserved: return "  " + std::string(name) + " cannot be redifined";
        case MacroDefinition::NameTooLong: return "  " + std::string(name) + " is longer then 15 characters";
        case MacroDefinition::TableFull:
            return boolean ? "  No more room for user boolean macros" : "  No more room for user defined macros";
    }
    return {};
}

bool removeStringMacro(UserMacroTables& t, std::string_view name) { return removeFrom(t.strings, name); }
bool removeBooleanMacro(UserMacroTables& t, std::string_view name) { return removeFrom(t.booleans, name); }

std::string notDefinedMessage(std::string_view name) {
    return "  USER MACRO \"" + std::string(name) + "\" is not defined";
}

namespace {

void reportDefinition(GenRun& run, MacroDefinition d, std::string_view name, bool boolean) {
    if (d == MacroDefinition::Done) return;
    const std::string message = definitionMessage(d, name, boolean);
    if (d == MacroDefinition::Reserved)
        reportWarning(run, message);
    else
        fatalError(run, message);
}

}  // namespace

void setStringMacro(GenRun& run, std::string_view name, std::string_view value) {
    reportDefinition(run, defineStringMacro(run.userMacros, name, value), name, false);
}

void setBooleanMacro(GenRun& run, std::string_view name, bool value) {
    reportDefinition(run, defineBooleanMacro(run.userMacros, name, value), name, true);
}

void clearStringMacro(GenRun& run, std::string_view name, bool warn) {
    if (!removeStringMacro(run.userMacros, name) && warn) reportWarning(run, notDefinedMessage(name));
}

void clearBooleanMacro(GenRun& run, std::string_view name, bool warn) {
    if (!removeBooleanMacro(run.userMacros, name) && warn) reportWarning(run, notDefinedMessage(name));
}

}  // namespace vantor
