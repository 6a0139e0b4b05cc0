#pragma once
// The directives that set and change user macros: SET, ADD, SUB, MUL, DIV, MOD, CLEAR and
// GETCOLORTEXT. Each gets the text after its keyword, closing delimiter still on.
#include <string_view>

namespace vantor {

struct GenRun;

constexpr int kAddCode = 7, kSubCode = 8, kMulCode = 9, kDivCode = 10, kModCode = 11;

// argument as written (case kept), e.g. " Name = Value>>".
void setDirective(GenRun& run, std::string_view argumentAsWritten);
// code 7 ADD .. 11 MOD.
void arithmeticDirective(GenRun& run, int code, std::string_view argument);
void clearDirective(GenRun& run, std::string_view argument);
void getColorTextDirective(GenRun& run, std::string_view argument);

}  // namespace vantor

namespace vantor {

// The current screen's design (the first screen's when none is current) into run.design: 24 rows
// of 80 cells (character, attribute) read from screen directory + name + ".SCR" after its 7-byte
// header; null characters read as blanks; what the file lacks stays blank on attribute 0. Read
// again only when another screen is current. False when the run has no screens. SCRTEXT and
// GETCOLORTEXT both read it; neither changes it.
bool loadScreenDesign(GenRun& run);

}  // namespace vantor
