// The renderer's bytes through a terminal emulator: what it shows must be video memory.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/term_render.h"
#include "vterm_screen.h"

namespace vantor {
namespace {

// Draws a simulated video memory through renderFrame, feeds the bytes to a terminal emulator and
// checks that the emulator's cells match that same memory. A Frame is the input; a Renderer keeps
// what lasts from one frame to the next, the render state and the emulator, which must advance
// together. Tests edit a Frame and draw it again with the same Renderer to exercise partial
// updates, or start with a new Renderer for a full frame. Frame positions count from 1, the
// emulator's from 0. Colour, attribute and cursor-style mappings are also checked directly,
// without the emulator.
struct Frame {
    std::uint8_t video[kVideoBytes];
    CursorState cursor;
    std::uint8_t mode = 3;

    Frame() {
        for (int i = 0; i < kVideoBytes; i += 2) {
            video[i] = ' ';
            video[i + 1] = 0x07;
        }
    }
    // Nothing checks the range: col and row must lie on the screen, counted from 1. With 80
    // columns, column 1 of row 5 is byte 640, its attribute byte 641.
    void put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
        video[((row - 1) * kScreenCols + col - 1) * 2] = ch;
        video[((row - 1) * kScreenCols + col - 1) * 2 + 1] = attr;
    }
    // Every character code and every attribute, each many times, in varied neighbourhoods.
    void fillAllCodes() {
        for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
            video[i * 2] = static_cast<std::uint8_t>(i);
            // 7 is odd, so 256 consecutive cells get 256 different attributes. Adding i / 256
            // shifts the pairing each round: code 0 has attribute 0 in cell 0 and attribute 1 in
            // cell 256.
            video[i * 2 + 1] = static_cast<std::uint8_t>(i * 7 + i / 256);
        }
    }
};

struct Renderer {
    RenderState state;
    TermCaps caps;
    VtScreen vt;

    // The bytes have already gone to the emulator when they are returned, so a caller may inspect
    // them but must not feed them again.
    std::string draw(const Frame& f) {
        std::string out;
        renderFrame(state, f.video, f.mode, f.cursor, caps, out);
        vt.feed(out);
        return out;
    }
};

TEST(TermRender, FullFrameOfEveryCodeAndAttribute) {
    for (std::uint8_t mode : {3, 7}) {
        for (bool bright : {true, false}) {
            // A new state and emulator for each combination, so that no cell can be right merely
            // because an earlier pass drew it.
            Renderer r;
            r.caps.brightColours = bright;
            Frame f;
            f.mode = mode;
            f.fillAllCodes();
            f.cursor.col = 17;
            f.cursor.row = 9;
            r.draw(f);
            EXPECT_TRUE(screenMatches(r.vt, f.video, mode, bright)) << "mode " << int(mode) << " bright " << bright;
            EXPECT_EQ(r.vt.cursor().row, 8);
            EXPECT_EQ(r.vt.cursor().col, 16);
            EXPECT_TRUE(r.vt.cursorVisible);
        }
    }
}

TEST(TermRender, SmallChangesSendLittleAndKeepTheScreenRight) {
    Renderer r;
    Frame f;
    f.fillAllCodes();
    std::string first = r.draw(f);
    EXPECT_EQ(r.draw(f), "") << "nothing changed, nothing sent";

    // The fixed seed repeats the same changes on every run, so a failing step can be reproduced.
    std::mt19937 rng(2026);
    for (int step = 0; step < 300; ++step) {
        int kind = step % 5;
        int col = 1 + static_cast<int>(rng() % kScreenCols), row = 1 + static_cast<int>(rng() % kScreenRows);
        // The even offset of the cell's character; its attribute is at the next byte.
        std::size_t at = ((row - 1) * kScreenCols + col - 1) * 2;
        std::size_t limit = 64;
        if (kind == 0) {  // one character
            f.video[at] = static_cast<std::uint8_t>(rng());
        } else if (kind == 1) {  // colour only
            f.video[at + 1] = static_cast<std::uint8_t>(rng());
        } else if (kind == 2) {  // a short run of text, as writeAt leaves it
            // A run may cross a row end: from column 78, the last three letters land on the next
            // row. The bound stops it at the end of video memory.
            for (int i = 0; i < 6 && at + i * 2 < kVideoBytes; ++i) {
                f.video[at + i * 2] = static_cast<std::uint8_t>('A' + i);
                f.video[at + i * 2 + 1] = 0x1E;
            }
            limit = 96;
        } else if (kind == 3) {  // the cursor moves
            f.cursor.col = col;
            f.cursor.row = row;
        } else {  // the cursor is hidden or shown
            // Bit 0x20 of the start line hides the cursor. Flipping it every fifth step runs the
            // other kinds of change with the cursor both shown and hidden.
            f.cursor.startLine ^= 0x20;
        }
        std::string out = r.draw(f);
        EXPECT_LE(out.size(), limit) << "step " << step << " kind " << kind;
        // Stops at the first mismatch, since each later update builds on this screen.
        ASSERT_TRUE(screenMatches(r.vt, f.video, f.mode, true)) << "step " << step << " kind " << kind;
        EXPECT_EQ(r.vt.cursorVisible, f.cursor.visible()) << "step " << step;
        // The position counts only while the cursor shows; a move made while it was hidden is
        // checked once it is visible again.
        if (f.cursor.visible()) {
            EXPECT_EQ(r.vt.cursor().row, f.cursor.row - 1) << "step " << step;
            EXPECT_EQ(r.vt.cursor().col, f.cursor.col - 1) << "step " << step;
        }
    }
    EXPECT_GT(first.size(), 4000u);
}

TEST(TermRender, ColourCodesOnlyWhereTheyChange) {
    Renderer r;
    Frame f;
    // Puts the blank screen out first, so that the next output holds row 5 alone.
    r.draw(f);
    // A row of one colour needs one colour code, however long.
    for (int c = 1; c <= 80; ++c) f.put(c, 5, 'x', 0x1F);
    std::string out = r.draw(f);
    std::size_t codes = 0;
    // Each colour code ends in 'm', and the row's text is only 'x', so counting that letter counts
    // the codes.
    for (std::size_t p = out.find('m'); p != std::string::npos; p = out.find('m', p + 1)) ++codes;
    EXPECT_EQ(codes, 1u) << out;
    EXPECT_TRUE(screenMatches(r.vt, f.video, f.mode, true));
}

TEST(TermRender, BiosColoursAreAnsiColours) {
    // BIOS order: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey.
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The two orders differ by swapping bits 0 and 2: cyan is 3 (011) in the BIOS and 6 (110) in
    // ANSI.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(ansiColour(b), ansi[b]) << b;
    // 0x93 is the blink bit 0x80, background 1 and foreground 3.
    Rendition blinkingCyanOnBlue = renditionOf(0x93, 3, true);
    EXPECT_EQ(blinkingCyanOnBlue.fg, 6);
    EXPECT_EQ(blinkingCyanOnBlue.bg, 4);
    EXPECT_TRUE(blinkingCyanOnBlue.blink);
    // Foreground 0xE is brown (6) plus the bright bit 8: ANSI 3 + 8 = 11.
    Rendition yellowOnRed = renditionOf(0x4E, 3, true);
    EXPECT_EQ(yellowOnRed.fg, 11);
    EXPECT_EQ(yellowOnRed.bg, 1);
}

TEST(TermRender, MonochromeAttributes) {
    struct Case {
        std::uint8_t attr;
        bool blank, bold, underline, reverse, blink;
    };
    const Case cases[] = {
        {0x07, false, false, false, false, false}, {0x0F, false, true, false, false, false},
        {0x70, false, false, false, true, false},  {0x01, false, false, true, false, false},
        {0x09, false, true, true, false, false},   {0x00, true, false, false, false, false},
        {0x88, true, false, false, false, false},  {0x77, true, false, false, true, false},
        {0x87, false, false, false, false, true},  {0xF0, false, false, false, true, true},
        {0x1E, false, true, false, false, false},
    };
    // Blank wins over other bits: 0x88 has the blink and bold bits set, yet neither is expected.
    for (const Case& c : cases) {
        Rendition r = renditionOf(c.attr, 7, true);
        EXPECT_EQ(r.blank, c.blank) << std::hex << int(c.attr);
        EXPECT_EQ(r.bold, c.bold) << std::hex << int(c.attr);
        EXPECT_EQ(r.underline, c.underline) << std::hex << int(c.attr);
        EXPECT_EQ(r.reverse, c.reverse) << std::hex << int(c.attr);
        EXPECT_EQ(r.blink, c.blink) << std::hex << int(c.attr);
        EXPECT_EQ(r.fg, -1);
        EXPECT_EQ(r.bg, -1);
    }
}

TEST(TermRender, CursorShapes) {
    struct Case {
        std::uint8_t mode, start, end;
        int style;
    };
    // Insert-style cursors are blocks, the normal one an underline (both blinking, as on the PC).
    const Case cases[] = {{3, 6, 7, 3}, {3, 3, 7, 1}, {3, 0, 7, 1}, {7, 11, 12, 3}, {7, 6, 12, 1}, {3, 0x26, 7, 3}};
    for (const Case& c : cases) {
        CursorState cur;
        cur.startLine = c.start;
        cur.endLine = c.end;
        EXPECT_EQ(cursorStyle(cur, c.mode), c.style) << int(c.mode) << " " << int(c.start) << "-" << int(c.end);
    }
    // One renderer for all the shapes, so each change must reach a terminal that already shows
    // another.
    Renderer r;
    Frame f;
    f.cursor.startLine = 3;
    r.draw(f);
    EXPECT_EQ(r.vt.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
    f.cursor.startLine = 6;
    r.draw(f);
    EXPECT_EQ(r.vt.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    f.cursor.startLine = 0x26;
    r.draw(f);
    EXPECT_FALSE(r.vt.cursorVisible);
    // Out-of-range positions are kept on the screen.
    f.cursor.startLine = 6;
    f.cursor.col = 200;
    f.cursor.row = 0;
    r.draw(f);
    EXPECT_EQ(r.vt.cursor().col, 79);
    EXPECT_EQ(r.vt.cursor().row, 0);
}

TEST(TermRender, SynchronizedOutputFramesTheUpdate) {
    Renderer r;
    r.caps.syncOutput = true;
    Frame f;
    f.fillAllCodes();
    std::string out = r.draw(f);
    // rfind from position 0 can match only at the very start.
    EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
    // The cursor need not be hidden while the frame is drawn.
    EXPECT_EQ(out.find("\x1b[?25l"), std::string::npos);
    EXPECT_TRUE(screenMatches(r.vt, f.video, f.mode, true));
}

TEST(TermRender, InvalidStateRedrawsEverything) {
    Renderer r;
    Frame f;
    f.fillAllCodes();
    r.draw(f);
    // Something else wrote over the terminal (a child program, say).
    r.vt.feed("\x1b[0m\x1b[2Jgarbage");
    // Forgets what was drawn. With the old state the unchanged frame would send nothing, and the
    // garbage would stay.
    r.state = RenderState{};
    r.draw(f);
    EXPECT_TRUE(screenMatches(r.vt, f.video, f.mode, true));
}

}  // namespace
}  // namespace vantor
