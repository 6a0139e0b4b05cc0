#include "platform/term_render.h"

#include <cstring>

#include "platform/cp437.h"

namespace vantor {

namespace {

constexpr int kDefaultColour = -1;

int packRendition(const Rendition& r) {
    return ((r.fg + 1) & 0x1F) | (((r.bg + 1) & 0x1F) << 5) | (r.bold << 10) | (r.blink << 11) |
           (r.underline << 12) | (r.reverse << 13) | (r.blank << 14);
}

Rendition unpackRendition(int key) {
    Rendition r;
    r.fg = (key & 0x1F) - 1;
    r.bg = ((key >> 5) & 0x1F) - 1;
    r.bold = key & (1 << 10);
    r.blink = key & (1 << 11);
    r.underline = key & (1 << 12);
    r.reverse = key & (1 << 13);
    r.blank = key & (1 << 14);
    return r;
}

void appendNumber(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += buf[--len];
}

void addParam(std::string& params, int n) {
    if (!params.empty()) params += ';';
    appendNumber(params, n);
}

int fgParam(int fg) { return fg < 0 ? 39 : fg < 8 ? 30 + fg : 90 + fg - 8; }
int bgParam(int bg) { return bg < 0 ? 49 : 40 + bg; }

// SGR from the rendition last sent to the one wanted, naming only what differs.
void appendSgr(std::string& out, int fromKey, const Rendition& want) {
    std::string params;
    Rendition from;
    if (fromKey < 0) {
        params = "0";
        from = Rendition{kDefaultColour, kDefaultColour};
    } else {
        from = unpackRendition(fromKey);
    }
    if (want.bold != from.bold) addParam(params, want.bold ? 1 : 22);
    if (want.underline != from.underline) addParam(params, want.underline ? 4 : 24);
    if (want.blink != from.blink) addParam(params, want.blink ? 5 : 25);
    if (want.reverse != from.reverse) addParam(params, want.reverse ? 7 : 27);
    if (want.fg != from.fg) addParam(params, fgParam(want.fg));
    if (want.bg != from.bg) addParam(params, bgParam(want.bg));
    // Only the blank flag differs: nothing to send (an empty SGR would reset everything).
    if (params.empty()) return;
    out += "\x1b[";
    out += params;
    out += 'm';
}

void appendMove(std::string& out, RenderState& state, int row, int col) {
    if (state.row == row && state.col == col) return;
    if (state.row == row && state.col >= 0 && col > state.col) {
        out += "\x1b[";
        if (col - state.col > 1) appendNumber(out, col - state.col);
        out += 'C';
    } else {
        out += "\x1b[";
        if (row != 0 || col != 0) {
            appendNumber(out, row + 1);
            if (col != 0) {
                out += ';';
                appendNumber(out, col + 1);
            }
        }
        out += 'H';
    }
    state.row = row;
    state.col = col;
}

void appendCell(std::string& out, RenderState& state, const Rendition& r, int key, std::uint8_t ch) {
    if (key != state.rendition) {
        appendSgr(out, state.rendition, r);
        state.rendition = key;
    }
    if (r.blank) {
        out += ' ';
    } else {
        appendCp437Utf8(out, ch);
    }
    // The cursor stays in the last column (auto-wrap is off); its place there is not relied on.
    state.col = state.col + 1 < kScreenCols ? state.col + 1 : -1;
}

// Cells between the cursor and the next changed cell that are cheaper to write again than to
// move over: unchanged, few, and in the rendition already set.
bool writeThrough(const RenderState& state, const std::uint8_t* video, std::uint8_t mode, bool bright,
                  int row, int col) {
    if (state.row != row || state.col < 0 || col <= state.col || col - state.col > 3) return false;
    for (int c = state.col; c < col; ++c) {
        std::uint8_t attr = video[(row * kScreenCols + c) * 2 + 1];
        if (packRendition(renditionOf(attr, mode, bright)) != state.rendition) return false;
    }
    return true;
}

}  // namespace

int ansiColour(int biosColour) {
    int b = biosColour & 7;
    return ((b & 1) << 2) | (b & 2) | ((b & 4) >> 2);
}

// A monochrome adapter knows no colours. The rules used here, on the attribute without its
// intensity (bit 3) and blink (bit 7) bits:
//   x0h with background 0 (00h, 08h, 80h, 88h): nothing shown;
//   70h (background 7, foreground 0): reverse video;
//   77h (background 7, foreground 7): a lit cell without a character (shown as a reverse blank);
//   foreground 1 otherwise (01h, 09h, ...): underlined;
//   everything else: normal.
// Bit 3 makes the foreground bright (bold) except in reverse video; bit 7 makes it blink.
Rendition renditionOf(std::uint8_t attr, std::uint8_t videoMode, bool brightColours) {
    Rendition r;
    bool intense = attr & 0x08;
    r.blink = attr & 0x80;
    if (videoMode == 7) {
        r.fg = kDefaultColour;
        r.bg = kDefaultColour;
        int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
        if (fg == 0 && bg == 0) {
            r.blank = true;
            r.blink = false;
        } else if (bg == 7 && fg == 0) {
            r.reverse = true;
        } else if (bg == 7 && fg == 7) {
            r.reverse = true;
            r.blank = true;
            r.blink = false;
        } else {
            r.underline = fg == 1;
            r.bold = intense;
        }
        return r;
    }
    r.fg = ansiColour(attr & 0x07) + (intense ? 8 : 0);
    r.bg = ansiColour((attr >> 4) & 0x07);
    if (!brightColours && r.fg >= 8) {
        r.fg -= 8;
        r.bold = true;
    }
    return r;
}

int cursorStyle(const CursorState& cursor, std::uint8_t videoMode) {
    int height = videoMode == 7 ? 14 : 8;
    int start = cursor.startLine & 0x1F, end = cursor.endLine & 0x1F;
    bool underline = start <= end && start >= height - 3;
    return underline ? 3 : 1;
}

void renderFrame(RenderState& state, const std::uint8_t* video, std::uint8_t videoMode,
                 const CursorState& cursor, const TermCaps& caps, std::string& out) {
    bool cellsChanged = !state.valid || std::memcmp(state.cells, video, kVideoBytes) != 0;
    bool visible = cursor.visible();
    int shape = cursorStyle(cursor, videoMode);
    int row = cursor.row < 1 ? 0 : cursor.row > kScreenRows ? kScreenRows - 1 : cursor.row - 1;
    int col = cursor.col < 1 ? 0 : cursor.col > kScreenCols ? kScreenCols - 1 : cursor.col - 1;
    bool cursorChanged = state.cursorVisible != (visible ? 1 : 0) ||
                         (visible && (state.row != row || state.col != col ||
                                      (caps.cursorShape && state.cursorShape != shape)));
    if (!cellsChanged && !cursorChanged) return;

    if (caps.syncOutput) out += "\x1b[?2026h";
    if (cellsChanged) {
        // Without synchronized output the cursor would be seen running over the screen.
        if (!caps.syncOutput && state.cursorVisible != 0) {
            out += caps.hideCursor;
            state.cursorVisible = 0;
        }
        if (!state.valid) {
            out += "\x1b[0m\x1b[H\x1b[2J";
            state.row = 0;
            state.col = 0;
            state.rendition = -1;
        }
        for (int r = 0; r < kScreenRows; ++r) {
            const std::uint8_t* line = video + r * kScreenCols * 2;
            std::uint8_t* shown = state.cells + r * kScreenCols * 2;
            if (state.valid && std::memcmp(line, shown, kScreenCols * 2) == 0) continue;
            for (int c = 0; c < kScreenCols; ++c) {
                std::uint8_t ch = line[c * 2], attr = line[c * 2 + 1];
                if (state.valid && shown[c * 2] == ch && shown[c * 2 + 1] == attr) continue;
                if (writeThrough(state, video, videoMode, caps.brightColours, r, c)) {
                    for (int g = state.col; g < c; ++g) {
                        std::uint8_t ga = line[g * 2 + 1];
                        Rendition gr = renditionOf(ga, videoMode, caps.brightColours);
                        appendCell(out, state, gr, packRendition(gr), line[g * 2]);
                    }
                } else {
                    appendMove(out, state, r, c);
                }
                Rendition rd = renditionOf(attr, videoMode, caps.brightColours);
                appendCell(out, state, rd, packRendition(rd), ch);
                shown[c * 2] = ch;
                shown[c * 2 + 1] = attr;
            }
        }
        state.valid = true;
    }
    if (visible) {
        appendMove(out, state, row, col);
        bool shown = state.cursorVisible != 1;
        if (shown) {
            out += caps.showCursor;
            state.cursorVisible = 1;
        }
        // The shape after showing: some terminals' "cnorm" resets the cursor's blinking.
        if (caps.cursorShape && (state.cursorShape != shape || shown)) {
            out += "\x1b[";
            appendNumber(out, shape);
            out += " q";
            state.cursorShape = shape;
        }
    } else if (state.cursorVisible != 0) {
        out += caps.hideCursor;
        state.cursorVisible = 0;
    }
    if (caps.syncOutput) out += "\x1b[?2026l";
}

}  // namespace vantor
