#pragma once
// BIOS video and keyboard services over the Machine.
#include <cstdint>

#include "platform/machine.h"

namespace vantor {

// Video mode byte (3 colour, 7 monochrome).
std::uint8_t biosVideoMode(const Machine& m);

// Cursor position (1-based) and shape.
void biosSetCursorPos(Machine& m, int col, int row);
void biosGetCursorPos(const Machine& m, int& col, int& row);
void biosSetCursorShape(Machine& m, std::uint8_t startLine, std::uint8_t endLine);
void biosGetCursorShape(const Machine& m, std::uint8_t& startLine, std::uint8_t& endLine);

// Scroll the rectangle (1-based, inclusive) up or down by lines, filling with blanks in attr;
// lines 0 (or more than the height) clears the rectangle.
void biosScrollUp(Machine& m, int lines, int left, int top, int right, int bottom, std::uint8_t attr);
void biosScrollDown(Machine& m, int lines, int left, int top, int right, int bottom, std::uint8_t attr);

// Keyboard: blocking read, poll (key stays waiting), a "press any key" pause, discard typed-ahead.
KeyCode biosReadKey(Machine& m);
bool biosKeyWaiting(Machine& m);
// Waits for any key when one can come; returns false when none will (headless script ended).
bool waitAnyKey(Machine& m, KeyCode* key = nullptr);
void discardKeys(Machine& m);

// The speaker: a short beep.
void beep(Machine& m);

}  // namespace vantor
