#include "platform/bios.h"

#include <algorithm>

namespace vantor {

std::uint8_t biosVideoMode(const Machine& m) { return m.videoMode; }

void biosSetCursorPos(Machine& m, int col, int row) {
    // The BIOS keeps whatever it is given; a position off the screen would make every later
    // write at the cursor land outside video memory, so it is held to the screen.
    m.cursor.col = std::clamp(col, 1, kScreenCols);
    m.cursor.row = std::clamp(row, 1, kScreenRows);
    m.changed();
}

void biosGetCursorPos(const Machine& m, int& col, int& row) {
    col = m.cursor.col;
    row = m.cursor.row;
}

void biosSetCursorShape(Machine& m, std::uint8_t startLine, std::uint8_t endLine) {
    m.cursor.startLine = startLine;
    m.cursor.endLine = endLine;
    m.changed();
}

void biosGetCursorShape(const Machine& m, std::uint8_t& startLine, std::uint8_t& endLine) {
    startLine = m.cursor.startLine;
    endLine = m.cursor.endLine;
}

namespace {

// Scrolls rows of the rectangle by lines (up when positive); the rows that come free are blanked.
void scrollRect(Machine& m, int lines, int left, int top, int right, int bottom, std::uint8_t attr, bool up) {
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, kScreenCols);
    bottom = std::min(bottom, kScreenRows);
    if (left > right || top > bottom) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    for (int i = 0; i < height; ++i) {
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        for (int col = left; col <= right; ++col) {
            if (i < height - lines) {
                m.charAt(col, row) = m.charAt(col, from);
                m.attrAt(col, row) = m.attrAt(col, from);
            } else {
                m.charAt(col, row) = ' ';
                m.attrAt(col, row) = attr;
            }
        }
    }
    m.changed();
}

}  // namespace

void biosScrollUp(Machine& m, int lines, int left, int top, int right, int bottom, std::uint8_t attr) {
    scrollRect(m, lines, left, top, right, bottom, attr, true);
}

void biosScrollDown(Machine& m, int lines, int left, int top, int right, int bottom, std::uint8_t attr) {
    scrollRect(m, lines, left, top, right, bottom, attr, false);
}

KeyCode biosReadKey(Machine& m) {
    if (!m.backend) exitProgram(3);  // no keyboard at all: no key will ever come
    return m.backend->readKey(m);
}

bool biosKeyWaiting(Machine& m) { return m.backend && m.backend->keyWaiting(m); }

bool waitAnyKey(Machine& m, KeyCode* key) {
    if (!m.backend) return false;
    KeyCode k = 0;
    bool got = m.backend->pauseKey(m, k);
    if (got && key) *key = k;
    return got;
}

void discardKeys(Machine& m) {
    if (m.backend) m.backend->discardKeys(m);
}

void beep(Machine& m) {
    if (m.backend) m.backend->bell(m);
}

}  // namespace vantor
