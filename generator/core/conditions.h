#pragma once
// Conditions of IF, UNTIL, the WITH clause of FOR loops and the ?-flag macros: comparisons of two
// values with =, < or >, or a single truth-valued name (a ?-flag, a user boolean, TRUE, FALSE).
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

struct GenRun;

constexpr int kFlagCount = 26;
constexpr int kYesFlag = 25;

// The name of ?-flag n (1..26), e.g. "DISPONLY?".
std::string_view flagName(int n);
// Exact match (the first 15 characters of name); 1..26, 0 for none.
int findFlagName(std::string_view name);

// What evaluateCondition made of recent condition texts (as given, e.g. " S=S>>" from an IF whose
// macros are already in), kept while the macro tables' names stay the same (their generation):
// for one comparison of two operands, what each operand is (itself, a user macro's entry, a
// built-in macro that keptBuiltinValue gives) and, for two that stand for themselves, the answer.
// Any other condition (NOT, a flag, a name alone, more than one sign, ...) is marked to go the
// whole way. Each text has two places it may be kept in.
struct ConditionMemo {
    static constexpr std::size_t kSize = 32;
    static constexpr std::size_t kLongest = 40;
    enum Kind : std::uint8_t { Literal, StringMacro, BooleanMacro, Builtin };
    struct Operand {
        Kind kind = Literal;
        std::uint8_t from = 0, length = 0;  // a literal's place in the text
        std::int16_t index = 0;             // a macro's 0-based entry, a built-in's code
        bool number = false;                // a literal that is a number, of value
        double value = 0;
    };
    enum Plan : std::uint8_t { WholeWay, Equal, Less, Greater };
    struct Entry {
        char text[kLongest];
        std::uint8_t length = 0;  // 0: the place is empty
        Plan plan = WholeWay;
        std::int8_t answer = -1;  // two literals: 0 or 1
        std::uint32_t hash = 0;
        Operand left, right;
    };
    Entry entry[kSize];
    std::uint32_t generation = 0;
    bool on = true;  // off: every condition the whole way (for comparing the two)
    // The answer the caller already holds for the condition text it hands on (that very text, by
    // where it lies): evaluateCondition of it takes the answer without a look. The caller sets it
    // for the one call it makes and takes it back after.
    const char* knownText = nullptr;
    std::size_t knownLength = 0;
    bool knownAnswer = false;
};

// The whole evaluator: text arrives with its macros expanded (and upper-cased for directives).
bool evaluateCondition(GenRun& run, std::string_view text);
// The answer of a condition text that compares two texts standing for themselves (it holds while
// the macro tables' names stay): 0 or 1; -1 for any other text (or with the memo off).
int fixedConditionAnswer(GenRun& run, std::string_view text);
// One comparison or one truth-valued name.
bool compareOperands(GenRun& run, std::string_view text);
// A built-in's expansion, a user string macro's value, TRUE/FALSE for a flag or user boolean, else
// the text itself.
std::string operandValue(GenRun& run, std::string_view operand);
// Turns a ?-flag (with an optional .FLD/.SCR/.SYS scope) or a user boolean into "TRUE" or "FALSE"
// in place; true when it recognised the name. "TRUE?"/"FALSE?" lose the "?" but are not recognised.
bool testFlagName(GenRun& run, std::string& name);
// The field test of flag n on the current field (all false without one, except YES?).
bool testFieldFlag(GenRun& run, int n);

}  // namespace vantor
