#pragma once
// The template's own macros: 128 string macros and 64 boolean macros. Names are stored
// upper-cased, at most 15 characters; look-ups compare exactly (only the first 15 characters of
// the name asked for take part). A name is never in both tables at once.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

struct GenRun;

constexpr int kStringMacros = 128;
constexpr int kBooleanMacros = 64;
constexpr std::size_t kMacroNameLength = 15;
constexpr std::size_t kMacroValueLength = 255;

struct StringMacro {
    std::string name;   // empty: the entry is free
    std::string value;  // at most 255 characters
};
struct BooleanMacro {
    std::string name;
    bool value = false;
};

// Change the tables only through the operations below: each entry's name also has a key (a hash
// of the name, 0 for a free entry) that the look-ups scan first.
struct UserMacroTables {
    std::array<StringMacro, kStringMacros> strings;
    std::array<BooleanMacro, kBooleanMacros> booleans;
    std::array<std::uint64_t, kStringMacros> stringKeys{};
    std::array<std::uint64_t, kBooleanMacros> booleanKeys{};
    // Entries from these on have never been used since the tables were cleared: look-ups stop
    // there (most templates use a few macros, and most names looked up are not theirs).
    int stringTop = 0;
    int booleanTop = 0;
    // Changes whenever an entry is taken or freed (not when a value changes): what was found by
    // name may be remembered while it stays the same.
    std::uint32_t generation = 0;
};

// Empties both tables and reserves their room, so that defining macros allocates nothing later.
void clearUserMacros(UserMacroTables& t);

// Entry numbers are 1-based; 0 means none.
struct MacroSlot {
    int found = 0;
    int free = 0;
};
MacroSlot findStringMacro(const UserMacroTables& t, std::string_view name);
MacroSlot findBooleanMacro(const UserMacroTables& t, std::string_view name);
// The value of a string macro, or nullptr.
const std::string* stringMacroValue(const UserMacroTables& t, std::string_view name);
// The 1-based entry of a string macro, 0 when it is not defined.
int stringMacroEntry(const UserMacroTables& t, std::string_view name);
// The value of a boolean macro through found; false when it is not defined.
bool booleanMacroValue(const UserMacroTables& t, std::string_view name, bool& value);
// The 1-based entry of a boolean macro, 0 when it is not defined.
int booleanMacroEntry(const UserMacroTables& t, std::string_view name);

// Index among the built-in names (1..67), else among the ?-flag names (1..26), else 0; the first
// 15 characters of the name, compared exactly.
int findReservedName(std::string_view name);

// The outcome of a definition, with the text reported for it.
enum class MacroDefinition : std::uint8_t { Done, Reserved, NameTooLong, TableFull };
MacroDefinition defineStringMacro(UserMacroTables& t, std::string_view name, std::string_view value);
MacroDefinition defineBooleanMacro(UserMacroTables& t, std::string_view name, bool value);
// "  NAME cannot be redifined" (a warning), "  NAME is longer then 15 characters" and the two
// "No more room" texts (fatal); empty for Done.
std::string definitionMessage(MacroDefinition d, std::string_view name, bool boolean);
// Removes the macro; false when it was not there.
bool removeStringMacro(UserMacroTables& t, std::string_view name);
bool removeBooleanMacro(UserMacroTables& t, std::string_view name);
// "  USER MACRO \"NAME\" is not defined"
std::string notDefinedMessage(std::string_view name);

// The operations of the run on run.userMacros: a reserved name is a warning (nothing changes), a
// name over 15 characters or a full table ends the run (fatalError).
void setStringMacro(GenRun& run, std::string_view name, std::string_view value);
void setBooleanMacro(GenRun& run, std::string_view name, bool value);
// A macro that is not there is a warning when warn is set.
void clearStringMacro(GenRun& run, std::string_view name, bool warn);
void clearBooleanMacro(GenRun& run, std::string_view name, bool warn);

}  // namespace vantor
