#pragma once
// Console output at the cursor in the current colours, inside a text window (1-based, inclusive).
// Positions given to conGotoXY are relative to the window, as with the classic text-mode CRT unit.
#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace vantor {

void conWindow(Machine& m, int left, int top, int right, int bottom);
void conTextAttr(Machine& m, std::uint8_t attr);
std::uint8_t conGetAttr(const Machine& m);
void conGotoXY(Machine& m, int x, int y);
int conWhereX(const Machine& m);
int conWhereY(const Machine& m);
// Writes the bytes at the cursor: CR to the window's left edge, LF down one line, BS back one
// column, BEL rings; every other byte is a character. Wraps at the window's right edge and
// scrolls the window up at its bottom.
void conWrite(Machine& m, std::string_view text);
void conWriteLine(Machine& m, std::string_view text);
// Clears the window in the current colours, cursor to its top left.
void conClrScr(Machine& m);
// Clears from the cursor to the window's right edge.
void conClrEol(Machine& m);

}  // namespace vantor
