#pragma once
// Blocks and loops as they run: IF / ELSE / ENDIF, FOR EACH SCR|FLD [WITH condition],
// FOR SCR|FLD = name or number, ENDFOR, LOOP, LOOPEXIT, REPEAT / UNTIL. The argument is the text
// after the keyword (closing delimiter still on).
#include <string_view>

namespace vantor {

struct GenRun;
struct TokenPlace;

void ifDirective(GenRun& run, std::string_view argument, TokenPlace& place);
void elseDirective(GenRun& run, TokenPlace& place);
void endifDirective(GenRun& run);
void forEachDirective(GenRun& run, bool fields, std::string_view argument, TokenPlace& place);
void forOneDirective(GenRun& run, bool fields, std::string_view argument, TokenPlace& place);
void endforDirective(GenRun& run, TokenPlace& place);
// LOOP (exitLoop false) ends the pass; LOOPEXIT ends the loop.
void loopDirective(GenRun& run, bool exitLoop, TokenPlace& place);
void repeatDirective(GenRun& run, TokenPlace& place);
void untilDirective(GenRun& run, std::string_view argument, TokenPlace& place);

// Field f of the current screen becomes current: FLDNUM, the field cursor and the current field
// record. False when the compiled screen file holds no record for it.
bool makeFieldCurrent(GenRun& run, int field);

}  // namespace vantor
