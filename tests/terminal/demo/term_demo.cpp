// Draws a frame and the sixteen colours on the real terminal and echoes the names of the keys it
// decodes; "q" ends it. The terminal tests run it under tmux.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/terminal.h"

namespace {

using namespace vantor;

// Paints a test picture into the machine's character and attribute cells, then reads keys and
// echoes what each was decoded as until q comes. Drawing only changes cells; the key loop sets the
// cursor and calls changed() before it waits in readKey. main picks the video mode, opens the
// terminal backend and only then hands the loop to runProgram, whose result is the exit code.
// Columns and rows count from 1, and put() does no range check, so callers must stay on the
// screen.
void put(Machine& m, int col, int row, std::uint8_t ch, std::uint8_t attr) {
    m.charAt(col, row) = ch;
    m.attrAt(col, row) = attr;
}

// Text past the right edge is cut, not wrapped. Each byte fills one cell, so strings hold code
// page 437 bytes, not UTF-8.
void text(Machine& m, int col, int row, const std::string& s, std::uint8_t attr) {
    for (std::size_t i = 0; i < s.size() && col + static_cast<int>(i) <= kScreenCols; ++i)
        put(m, col + static_cast<int>(i), row, static_cast<std::uint8_t>(s[i]), attr);
}

void clearRow(Machine& m, int row) {
    for (int c = 1; c <= kScreenCols; ++c) put(m, c, row, ' ', 0x07);
}

void drawFrame(Machine& m) {
    const int left = 2, top = 2, right = 60, bottom = 12;
    // The edge loops leave out the corners, which are put separately below.
    for (int c = left + 1; c < right; ++c) {
        put(m, c, top, 0xCD, 0x1F);
        put(m, c, bottom, 0xCD, 0x1F);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put(m, left, r, 0xBA, 0x1F);
        put(m, right, r, 0xBA, 0x1F);
        for (int c = left + 1; c < right; ++c) put(m, c, r, ' ', 0x1F);
    }
    put(m, left, top, 0xC9, 0x1F);
    put(m, right, top, 0xBB, 0x1F);
    put(m, left, bottom, 0xC8, 0x1F);
    put(m, right, bottom, 0xBC, 0x1F);
    text(m, left + 2, top + 2, "Vantor terminal demo \xB0\xB1\xB2\xDB", 0x1E);
    // The sixteen foregrounds, then the eight backgrounds, then blink.
    for (int f = 0; f < 16; ++f) put(m, left + 2 + f, top + 4, static_cast<std::uint8_t>("0123456789ABCDEF"[f]),
                                     static_cast<std::uint8_t>(f == 0 ? 0x70 : f));
    for (int b = 0; b < 8; ++b) {
        const char label[] = {' ', static_cast<char>('0' + b), ' ', 0};
        // The background goes in the high four bits: b = 4 gives 4Fh, white on red. For b = 7 the
        // foreground is black, giving 70h, since white on light grey is hard to read.
        text(m, left + 2 + b * 3, top + 6, label, static_cast<std::uint8_t>((b << 4) | (b == 7 ? 0 : 0x0F)));
    }
    // 8Eh is yellow on black (0Eh) with the top bit, blink, set.
    text(m, left + 28, top + 6, "blink", 0x8E);
    text(m, 2, 14, "Keys:", 0x07);
    text(m, 2, 25, "Press keys; q ends.", 0x07);
}

// Tries the key's name first, then a character from 80h up, and falls back to the code in hex, so
// no key is echoed as nothing.
std::string describe(KeyCode k) {
    std::string name = keyName(k);
    if (!name.empty()) return name;
    std::uint8_t ch = keyChar(k);
    if (ch >= 0x80) return std::string(1, static_cast<char>(ch));  // shown as its code page 437 glyph
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", k);
    return buf;
}

}  // namespace

int main() {
    Machine m;
    const char* mono = std::getenv("VANTOR_MONO");
    // Set before the backend is opened, which is given this machine.
    if (mono && std::strcmp(mono, "1") == 0) m.videoMode = 7;
    m.backend = openTerminalBackend(m);
    if (!m.backend) {
        std::fprintf(stderr, "term_demo: no terminal\n");
        return 1;
    }
    return runProgram(m, [](Machine& mm) {
        drawFrame(mm);
        std::deque<std::string> names;
        std::string line;
        for (;;) {
            // "Keys: " starts in column 2 and is six long, so the names start in column 8. With
            // "F1 " shown the cursor stands in column 11.
            mm.cursor.col = 8 + static_cast<int>(line.size());
            mm.cursor.row = 14;
            mm.changed();
            KeyCode k = mm.backend->readKey(mm);
            // Tested before the echo, so q ends the loop without being shown.
            if (k == keyForChar('q')) return 0;
            names.push_back(describe(k));
            // Only the newest names fit on the line.
            for (;;) {
                line.clear();
                for (const std::string& n : names) line += n + " ";
                // 72 characters fill columns 8 to 79 and leave column 80 for the cursor; older
                // names are dropped from the front until the line fits.
                if (line.size() <= 72) break;
                names.pop_front();
            }
            // The new line can be shorter than the old one once names are dropped, so the row is
            // blanked first.
            clearRow(mm, 14);
            text(mm, 2, 14, "Keys: " + line, 0x07);
            char code[32];
            std::snprintf(code, sizeof code, "last %04Xh", k);
            clearRow(mm, 16);
            text(mm, 2, 16, code, 0x07);
        }
    });
}
