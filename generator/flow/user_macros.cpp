/*
 * Keeps a run's own string and boolean macros in two fixed tables and turns failed definitions
 * into a warning or a fatal error. Both kinds share the same templates: findName for plain
 * look-ups, findIn when a free entry is wanted too, define and removeFrom for changes. A free
 * entry has an empty name and a key of 0, and the two must change together, because some look-ups
 * test the name and others the key. The functions at the end apply the table operations to
 * run.userMacros and report their outcome.
 */
#include "generator/flow/user_macros.h"

#include <cstring>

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
    }
    for (BooleanMacro& m : t.booleans) {
        m.name.clear();
        m.value = false;
    }
    t.stringKeys.fill(0);
    t.booleanKeys.fill(0);
    t.stringTop = t.booleanTop = 0;
    // Counts on instead of going back to 0, so that an entry number remembered from before the
    // clearing is not taken for a current one.
    ++t.generation;
}

namespace {

// A look-up scans the keys and compares names only where the keys agree; 0 marks a free entry.
std::uint64_t nameKey(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    // The 64-bit FNV-1a hash with its lowest bit set, which keeps it from being 0. Two names can
    // still share a key, so the look-ups compare the names as well.
    return h | 1;
}

// Only the entries below top can hold a name; the first free entry is below it or is top itself.
template <class Table, class Keys>
MacroSlot findIn(const Table& table, const Keys& keys, int top, std::string_view name, bool wantFree) {
    name = name.substr(0, kMacroNameLength);
    MacroSlot slot;
    if (top == 0) {
        slot.free = 1;
        return slot;
    }
    // An empty name gets key 0, which the loop takes as a free entry before it compares anything:
    // it is never found, but a free entry is still reported.
    const std::uint64_t key = name.empty() ? 0 : nameKey(name);
    for (int i = 0; i < top; ++i) {
        const std::uint64_t k = keys[i];
        if (k == 0) {
            if (slot.free == 0) slot.free = i + 1;
            if (!wantFree) continue;
        } else if (slot.found == 0 && k == key && table[i].name == name) {
            slot.found = i + 1;
            if (!wantFree) break;
        }
        // Stops once both answers are known. With top 3, entry 2 free and the name in entry 3, the
        // loop notes free = 2, then found = 3.
        if (slot.found != 0 && slot.free != 0) break;
    }
    // Without a gap below top the next unused entry is offered; when top has reached the table's
    // size, free stays 0, which define returns as TableFull.
    if (slot.free == 0 && top < static_cast<int>(keys.size())) slot.free = top + 1;
    return slot;
}

// The look-up alone (no free entry wanted), the run's busiest use of the tables: the same entry
// findIn would find.
template <class Table, class Keys>
int findName(const Table& table, const Keys& keys, int top, std::string_view name) {
    name = name.substr(0, kMacroNameLength);
    if (top == 0 || name.empty()) return 0;
    if (top <= 8) {
        // A few entries: their names are compared at once (a free entry's name is empty).
        for (int i = 0; i < top; ++i) {
            const std::string& entry = table[i].name;
            // name is not empty here, so equal sizes mean that entry[0] is a real character;
            // testing it first spares the memcmp for names that differ there.
            if (entry.size() == name.size() && entry[0] == name[0] &&
                std::memcmp(entry.data(), name.data(), name.size()) == 0)
                return i + 1;
        }
        return 0;
    }
    const std::uint64_t key = nameKey(name);  // never 0, the key of a free entry
    for (int i = 0; i < top; ++i)
        if (keys[i] == key && table[i].name == name) return i + 1;
    return 0;
}

// Frees the entry but leaves top and the old value as they are: findIn offers the gap again, and
// store then overwrites the value. generation moves only when something was removed.
template <class Table, class Keys>
bool removeFrom(Table& table, Keys& keys, int top, std::string_view name, std::uint32_t& generation) {
    const int found = findName(table, keys, top, name);
    if (found == 0) return false;
    ++generation;
    table[found - 1].name.clear();
    keys[found - 1] = 0;
    return true;
}

// The checks and steps a definition of either kind shares; store puts the value into the entry.
template <class Table, class Keys, class Other, class OtherKeys, class Store>
MacroDefinition define(Table& table, Keys& keys, int& top, Other& other, OtherKeys& otherKeys, int otherTop,
                       std::uint32_t& generation, std::string_view name, Store store) {
    if (name.empty()) return MacroDefinition::Done;  // nothing to define
    // Comes before the length check, and findReservedName looks at 15 characters only: a longer
    // name whose first 15 characters are a reserved name gives Reserved, not NameTooLong.
    if (findReservedName(name) != 0) return MacroDefinition::Reserved;
    if (name.size() > kMacroNameLength) return MacroDefinition::NameTooLong;
    char upper[kMacroNameLength];
    // The length check above is what keeps this loop within the buffer.
    for (std::size_t i = 0; i < name.size(); ++i) upper[i] = upperChar(name[i]);
    const std::string_view key(upper, name.size());
    // Keeps a name in one table at a time. Defining an existing boolean macro as a string thus
    // raises generation twice: here, and when the new entry is taken.
    removeFrom(other, otherKeys, otherTop, key, generation);
    // A value set again (a counter of a loop) is the usual case: its entry, without a free one.
    if (const int found = findName(table, keys, top, key)) {
        // generation stays as it is, since the name keeps its entry and only the value changes.
        store(table[std::size_t(found - 1)]);
        return MacroDefinition::Done;
    }
    const MacroSlot slot = findIn(table, keys, top, key, true);
    if (slot.free == 0) return MacroDefinition::TableFull;
    ++generation;
    table[slot.free - 1].name.assign(key);
    keys[slot.free - 1] = nameKey(key);
    // With top 5 and a gap at entry 3, entry 3 is filled and top stays 5; without a gap entry 6 is
    // taken and top becomes 6.
    if (slot.free > top) top = slot.free;
    store(table[slot.free - 1]);
    return MacroDefinition::Done;
}

}  // namespace

MacroSlot findStringMacro(const UserMacroTables& t, std::string_view name) {
    return findIn(t.strings, t.stringKeys, t.stringTop, name, true);
}
MacroSlot findBooleanMacro(const UserMacroTables& t, std::string_view name) {
    return findIn(t.booleans, t.booleanKeys, t.booleanTop, name, true);
}

int stringMacroEntry(const UserMacroTables& t, std::string_view name) {
    return findName(t.strings, t.stringKeys, t.stringTop, name);
}

// The pointer leads into the table itself, so a later definition of the same macro shows through
// it. After a removal the entry may go to another name.
const std::string* stringMacroValue(const UserMacroTables& t, std::string_view name) {
    const int found = findName(t.strings, t.stringKeys, t.stringTop, name);
    return found ? &t.strings[found - 1].value : nullptr;
}

// When the macro is not defined, value is left untouched.
bool booleanMacroValue(const UserMacroTables& t, std::string_view name, bool& value) {
    const int found = findName(t.booleans, t.booleanKeys, t.booleanTop, name);
    if (found == 0) return false;
    value = t.booleans[found - 1].value;
    return true;
}

int booleanMacroEntry(const UserMacroTables& t, std::string_view name) {
    return findName(t.booleans, t.booleanKeys, t.booleanTop, name);
}

// The two lists number their names separately, so the result tells that a name is reserved but not
// which list it came from.
int findReservedName(std::string_view name) {
    name = name.substr(0, kMacroNameLength);
    if (int i = findBuiltin(name)) return i;
    return findFlagName(name);
}

// A value over 255 characters is cut without any report, unlike a name that is too long.
MacroDefinition defineStringMacro(UserMacroTables& t, std::string_view name, std::string_view value) {
    return define(t.strings, t.stringKeys, t.stringTop, t.booleans, t.booleanKeys, t.booleanTop, t.generation, name,
                  [&](StringMacro& m) { m.value.assign(value.substr(0, kMacroValueLength)); });
}

MacroDefinition defineBooleanMacro(UserMacroTables& t, std::string_view name, bool value) {
    return define(t.booleans, t.booleanKeys, t.booleanTop, t.strings, t.stringKeys, t.stringTop, t.generation, name,
                  [&](BooleanMacro& m) { m.value = value; });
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

// The name is matched as given, not upper-cased as define does, so "count" does not remove COUNT.
bool removeStringMacro(UserMacroTables& t, std::string_view name) {
    return removeFrom(t.strings, t.stringKeys, t.stringTop, name, t.generation);
}
bool removeBooleanMacro(UserMacroTables& t, std::string_view name) {
    return removeFrom(t.booleans, t.booleanKeys, t.booleanTop, name, t.generation);
}

std::string notDefinedMessage(std::string_view name) {
    return "  USER MACRO \"" + std::string(name) + "\" is not defined";
}

namespace {

// Only a reserved name lets the run go on with a warning; the other failures go to fatalError.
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

// The removal stands first in the condition, so it happens whether or not warn is set.
void clearStringMacro(GenRun& run, std::string_view name, bool warn) {
    if (!removeStringMacro(run.userMacros, name) && warn) reportWarning(run, notDefinedMessage(name));
}

void clearBooleanMacro(GenRun& run, std::string_view name, bool warn) {
    if (!removeBooleanMacro(run.userMacros, name) && warn) reportWarning(run, notDefinedMessage(name));
}

}  // namespace vantor
