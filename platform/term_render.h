#pragma once
// The terminal renderer as a pure function: what the terminal shows now plus video memory gives
// the bytes that bring the terminal up to date (only changed cells, cursor moves and colour
// codes only where needed).
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace vantor {

// What the terminal can do, found once when it opens.
struct TermCaps {
    bool syncOutput = false;    // DEC mode 2026: the frame appears at once, no tearing
    bool brightColours = true;  // SGR 90-97 for the bright foregrounds; else bold
    bool cursorShape = true;    // DECSCUSR
    std::string hideCursor = "\x1b[?25l";
    std::string showCursor = "\x1b[?25h";
};

// A copy of what was last sent. valid false forces a full frame (start, resize, resume).
struct RenderState {
    std::uint8_t cells[kVideoBytes] = {};
    bool valid = false;
    int row = -1, col = -1;  // terminal cursor, 0-based; -1: not known
    int rendition = -1;      // the SGR state last sent (renditionOf); -1: not known
    int cursorVisible = -1;  // 0 or 1; -1: not known
    int cursorShape = -1;    // DECSCUSR value last sent; -1: not known
};

// How a cell's attribute shows: the terminal's colours (ANSI order, -1 the terminal's default)
// and flags. In monochrome mode blank means the character is not shown.
struct Rendition {
    int fg = 7, bg = 0;
    bool bold = false, blink = false, underline = false, reverse = false, blank = false;
};
Rendition renditionOf(std::uint8_t attr, std::uint8_t videoMode, bool brightColours);

// The ANSI colour number of a BIOS colour (BIOS 1 blue is ANSI 4, BIOS 4 red is ANSI 1).
int ansiColour(int biosColour);

// The DECSCUSR shape for a BIOS cursor: blinking block for insert-style shapes (from the top or
// the middle of the cell), blinking underline for the normal one at the bottom lines.
int cursorStyle(const CursorState& cursor, std::uint8_t videoMode);

// Appends to out what brings the terminal from state to video and cursor, and updates state.
// Nothing is appended when nothing changed.
void renderFrame(RenderState& state, const std::uint8_t* video, std::uint8_t videoMode,
                 const CursorState& cursor, const TermCaps& caps, std::string& out);

}  // namespace vantor
