#pragma once
// Conditions of IF, UNTIL, the WITH clause of FOR loops and the ?-flag macros: comparisons of two
// values with =, < or >, or a single truth-valued name (a ?-flag, a user boolean, TRUE, FALSE).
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

// The whole evaluator: text arrives with its macros expanded (and upper-cased for directives).
bool evaluateCondition(GenRun& run, std::string_view text);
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
