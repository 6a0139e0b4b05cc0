/*
 * Checks the screen, cursor, key and text helpers of the Ui layer on a Machine held in memory. The
 * tests call a helper and then read video memory, the cursor or the console attribute directly, so
 * the result is judged apart from the helpers that drew it. Positions are 1-based with the column
 * first. Scripted keys come from a headless machine, and the screen image test writes its own
 * input files into the build directory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/screen_log.h"
#include "uilib/ui.h"

using namespace vantor;

namespace {

std::string tempPath(const char* name) { return std::string(VANTOR_BINARY_DIR) + "/" + name; }

// Binary mode keeps the bytes as given, with no newline translation. ASSERT_TRUE needs a void
// function and on failure leaves just this helper, not the calling test.
void writeBytes(const std::string& path, const std::string& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(WriteAt, WrapsIntoTheNextRowAndStopsAtTheEndOfVideoMemory) {
    Machine m;
    Ui ui(m);
    std::uint8_t before[kVideoBytes];
    std::memcpy(before, m.video, kVideoBytes);
    writeAt(ui, 5, 5, 0x4E, "");
    EXPECT_EQ(std::memcmp(before, m.video, kVideoBytes), 0);

    // Columns 78 to 80 take "abc", and "de" goes on in columns 1 and 2 of row 4. Column 3 keeps
    // 0x07, which shows that the colouring stops with the text.
    writeAt(ui, 78, 3, 0x1F, "abcde");
    EXPECT_EQ(screenRowText(m, 3, 78, 80), "abc");
    EXPECT_EQ(screenRowText(m, 4, 1, 3), "de ");
    EXPECT_EQ(m.attrAt(80, 3), 0x1F);
    EXPECT_EQ(m.attrAt(2, 4), 0x1F);
    EXPECT_EQ(m.attrAt(3, 4), 0x07);

    // Machine::video is followed by other members; a write past the last cell must not reach them.
    std::uint8_t modeBefore = m.videoMode;
    // Two cells remain from column 79 of the last row, so 298 of the 300 characters must be
    // dropped.
    writeAt(ui, 79, 25, 0x70, std::string(300, 'Z'));
    EXPECT_EQ(screenRowText(m, 25, 79, 80), "ZZ");
    EXPECT_EQ(m.videoMode, modeBefore);
    EXPECT_EQ(m.cursor.col, 1);
}

TEST(MessageLine, ShownCentredAndClearedOnlyWhenShown) {
    struct Case {
        int length;
        int column;
    };
    // (80 - length) div 2; the longest messages would start in column 0 and start in column 1.
    const Case cases[] = {{60, 10}, {36, 22}, {1, 39}, {0, 40}, {79, 1}, {80, 1}};
    for (const Case& c : cases) {
        Machine m;
        Ui ui(m);
        showMessage(ui, std::string(static_cast<std::size_t>(c.length), 'M'));
        EXPECT_TRUE(ui.messageShown);
        // An empty message has no cell to look at, yet it still counts as shown.
        if (c.length > 0) {
            EXPECT_EQ(m.charAt(c.column, 25), 'M') << c.length;
            EXPECT_EQ(m.attrAt(c.column, 25), 0x70) << c.length;
            EXPECT_EQ(m.charAt(c.column + c.length - 1, 25), 'M') << c.length;
        }
        if (c.column > 1) {
            EXPECT_EQ(m.charAt(c.column - 1, 25), ' ') << c.length;
        }
        // Text that reaches the bottom right corner could scroll the screen, which would move the
        // message up into row 24.
        EXPECT_EQ(screenRowText(m, 24), std::string(80, ' ')) << "no scroll for " << c.length;
        EXPECT_TRUE(m.cursor.visible());
    }

    Machine m;
    Ui ui(m);
    showMessage(ui, std::string(100, 'L'));  // cut to 80
    EXPECT_EQ(screenRowText(m, 25), std::string(80, 'L'));
    clearMessage(ui);
    EXPECT_FALSE(ui.messageShown);
    // Column 80 is left out of the clearing, so the L of the full-width message survives there.
    EXPECT_EQ(screenRowText(m, 25, 1, 79), std::string(79, ' '));
    EXPECT_EQ(m.charAt(80, 25), 'L');  // the last cell is never written
    EXPECT_EQ(m.attrAt(79, 25), 0x07);
    EXPECT_EQ(m.console.attr, 0x07);

    // Nothing shown: nothing written, the cursor shape untouched.
    m.charAt(1, 25) = 'K';
    biosSetCursorShape(m, 0x30, 7);
    clearMessage(ui);
    EXPECT_EQ(m.charAt(1, 25), 'K');
    EXPECT_EQ(m.cursor.startLine, 0x30);
}

TEST(Colours, BackgroundAboveSevenBlinks) {
    struct Case {
        int fg, bg;
        std::uint8_t attr;
    };
    const Case cases[] = {{3, 9, 0x93}, {7, 0, 0x07}, {0, 7, 0x70}, {15, 1, 0x1F}, {14, 15, 0xFE}, {11, 0, 0x0B}};
    // The attribute is background * 16 + foreground: 3 on 9 gives 9 * 16 + 3 = 0x93. A background
    // from 8 up sets the top bit, which text mode uses for blinking.
    for (const Case& c : cases) {
        Machine m;
        Ui ui(m);
        setColors(ui, c.fg, c.bg);
        EXPECT_EQ(m.console.attr, c.attr) << c.fg << " on " << c.bg;
    }
}

TEST(Cursor, ShapesFollowTheVideoMode) {
    struct Case {
        std::uint8_t mode;
        void (*op)(Ui&);
        std::uint8_t startBefore, startAfter, endAfter;
    };
    // In colour modes hiding sets the bits 0x30 of the start line and showing clears them, so 0x06
    // becomes 0x36 and back. Changing the shape replaces the low bits and keeps a hidden cursor
    // hidden: 0x26 becomes 0x23. In mode 7 the lines are fixed values, 6 or 11 to 12, and the
    // hidden bit of 0x2B is not kept.
    const Case cases[] = {
        {3, showCursor, 0x36, 0x06, 7},   {3, hideCursor, 0x06, 0x36, 7},
        {3, insertCursor, 0x26, 0x23, 7}, {3, normalCursor, 0x03, 0x06, 7},
        {7, insertCursor, 0x2B, 6, 12},   {7, normalCursor, 0x06, 11, 12},
    };
    for (const Case& c : cases) {
        Machine m;
        m.videoMode = c.mode;
        Ui ui(m);
        biosSetCursorShape(m, c.startBefore, 7);
        c.op(ui);
        EXPECT_EQ(m.cursor.startLine, c.startAfter) << int(c.startBefore);
        EXPECT_EQ(m.cursor.endLine, c.endAfter) << int(c.startBefore);
    }

    Machine m;
    Ui ui(m);
    biosSetCursorShape(m, 3, 7);
    // Hiding overwrites both lines with 0x20, so the shape 3 to 7 can come back just from what was
    // saved before.
    saveAndHideCursor(ui);
    EXPECT_EQ(m.cursor.startLine, 0x20);
    EXPECT_EQ(m.cursor.endLine, 0x20);
    EXPECT_FALSE(m.cursor.visible());
    restoreCursor(ui);
    EXPECT_EQ(m.cursor.startLine, 3);
    EXPECT_EQ(m.cursor.endLine, 7);
}

TEST(Keys, ReadKeyTextAndKeyLists) {
    auto m = openHeadlessMachine("<F1>a<Enter>");
    Ui ui(*m);
    std::string text;
    // F1 has no character: the text becomes a zero byte followed by the scan code 0x3B, and the
    // result is false. The length 2 is needed because a plain C string would end at the zero.
    EXPECT_FALSE(readKeyText(ui, text));
    EXPECT_EQ(text, std::string("\0\x3B", 2));
    EXPECT_TRUE(readKeyText(ui, text));
    EXPECT_EQ(text, "a");
    EXPECT_EQ(readKey(ui), key::Enter);

    // Key lists end with 0. A search for 0 must therefore fail, and a null pointer counts as an
    // empty list.
    const KeyCode list[] = {key::F9, key::F10, key::Esc, 0};
    EXPECT_TRUE(keyInList(key::F10, list));
    EXPECT_FALSE(keyInList(key::F1, list));
    EXPECT_FALSE(keyInList(0, list));  // the end mark is no member
    EXPECT_FALSE(keyInList(key::F9, nullptr));
}

TEST(Texts, RepeatCharAndTrimField) {
    EXPECT_EQ(repeatChar(3, '*'), "***");
    EXPECT_EQ(repeatChar(0, '*'), "");
    EXPECT_EQ(repeatChar(-4, '*'), "");
    // A count above a screen row is cut to 80; zero and negative counts give an empty string.
    EXPECT_EQ(repeatChar(200, '-'), std::string(80, '-'));
    // Leading blanks are skipped and the text ends at the next blank, so "  NAME  rest" gives
    // "NAME". A tab is not a blank here and stays.
    const std::pair<const char*, const char*> cases[] = {
        {"  NAME  rest", "NAME"}, {"NAME", "NAME"}, {"   ", ""}, {"", ""}, {" A B", "A"}, {"\tX Y", "\tX"},
    };
    for (const auto& [in, out] : cases) {
        std::string s = in;
        trimField(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(InitVideo, AdapterFromModeAndRefusalOfOthers) {
    Machine mono;
    mono.videoMode = 7;
    Ui ui(mono);
    initVideo(ui);
    EXPECT_EQ(ui.videoSegment, 0xB000);
    EXPECT_FALSE(ui.colourAdapter);

    for (std::uint8_t mode : {2, 3}) {
        Machine m;
        m.videoMode = mode;
        Ui u(m);
        // Set to the wrong value first, so that the check below proves initVideo sets it.
        u.colourAdapter = false;
        initVideo(u);
        EXPECT_EQ(u.videoSegment, 0xB800);
        EXPECT_TRUE(u.colourAdapter);
    }

    Machine m;
    m.videoMode = 1;
    Ui u(m);
    // The 5 would come back if initVideo returned. The 0 shows that the refusal ended the program
    // inside the call.
    int code = runProgram(m, [&](Machine&) {
        initVideo(u);
        return 5;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(screenRowText(m, 2, 1, 12), "Invalid mode");
}

TEST(ScreenCopies, WholeScreenAndPackedRegions) {
    Machine m;
    Ui ui(m);
    std::uint8_t screen[kVideoBytes];
    writeAt(ui, 1, 1, 0x1E, "top");
    saveScreen(ui, screen);
    writeAt(ui, 1, 1, 0x07, "xxx");
    restoreScreen(ui, screen);
    EXPECT_EQ(screenRowText(m, 1, 1, 3), "top");

    writeAt(ui, 10, 3, 0x2A, "ab");
    writeAt(ui, 10, 4, 0x3B, "cd");
    std::uint8_t region[8];
    // Regions are packed row by row without gaps, character before attribute, so 2 x 2 cells need
    // 8 bytes.
    saveRegion(ui, 10, 3, 2, 2, region);
    const std::uint8_t packed[8] = {'a', 0x2A, 'b', 0x2A, 'c', 0x3B, 'd', 0x3B};
    EXPECT_EQ(std::memcmp(region, packed, 8), 0);
    restoreRegion(ui, 40, 20, 2, 2, region);
    EXPECT_EQ(screenRowText(m, 20, 40, 41), "ab");
    EXPECT_EQ(screenRowText(m, 21, 40, 41), "cd");
    EXPECT_EQ(m.attrAt(41, 21), 0x3B);

    // A region hanging off the screen copies the cells that are on it and nothing else.
    std::uint8_t wide[4 * 2 * 2] = {};
    // Two of the four columns and one of the two rows are on the screen, so y and z fill the first
    // 4 bytes. The third cell at offset 4 keeps its initial 0.
    writeAt(ui, 79, 25, 0x07, "yz");
    saveRegion(ui, 79, 25, 4, 2, wide);
    EXPECT_EQ(wide[0], 'y');
    EXPECT_EQ(wide[2], 'z');
    EXPECT_EQ(wide[4], 0);
    restoreRegion(ui, 79, 25, 4, 2, wide);
    EXPECT_EQ(screenRowText(m, 25, 79, 80), "yz");
}

TEST(DrawBox, FrameCornersAndCentredTitle) {
    Machine m;
    Ui ui(m);
    // Placed inside the box to show that drawing clears the interior.
    m.charAt(12, 13) = 'q';
    // The box spans columns 10 to 10 + 12 - 1 = 21 and rows 11 to 15. The title goes into the
    // bottom edge in 0x70, while frame and interior use 0x0F.
    drawBox(ui, 10, 11, 12, 5, " Hi ");
    EXPECT_EQ(m.charAt(10, 11), 0xD5);
    EXPECT_EQ(m.charAt(21, 11), 0xB8);
    EXPECT_EQ(m.charAt(21, 15), 0xBE);
    EXPECT_EQ(m.charAt(10, 15), 0xD4);
    EXPECT_EQ(m.charAt(11, 11), 0xCD);
    EXPECT_EQ(m.charAt(10, 12), 0xB3);
    EXPECT_EQ(m.charAt(21, 14), 0xB3);
    EXPECT_EQ(m.charAt(12, 13), ' ');  // inside cleared
    EXPECT_EQ(m.attrAt(12, 13), 0x0F);
    EXPECT_EQ(m.attrAt(10, 11), 0x0F);
    EXPECT_EQ(m.charAt(9, 11), ' ');
    EXPECT_EQ(m.charAt(22, 12), ' ');
    // title from column (10 - 1) + (12 - 4) div 2 = 13 on the bottom edge
    EXPECT_EQ(screenRowText(m, 15, 13, 16), " Hi ");
    EXPECT_EQ(m.attrAt(13, 15), 0x70);
    EXPECT_EQ(m.attrAt(17, 15), 0x0F);
    EXPECT_EQ(m.charAt(12, 15), 0xCD);

    // The message viewer's box: the whole width down to row 24.
    drawBox(ui, 1, 12, 80, 13, " Generator warning and error messages ");
    EXPECT_EQ(m.charAt(80, 24), 0xBE);
    EXPECT_EQ(m.charAt(20, 24), 0xCD);
    EXPECT_EQ(m.charAt(22, 24), 'G');  // title from column 0 + (80 - 38) div 2 = 21
    EXPECT_EQ(screenRowText(m, 25), std::string(80, ' '));
}

TEST(ScreenImage, MissingShortAndFullFiles) {
    Machine m;
    Ui ui(m);
    std::uint8_t before[kVideoBytes];
    std::memcpy(before, m.video, kVideoBytes);
    // A missing file gives false and leaves the screen as it was; an empty one, tested at the end,
    // gives true and blanks rows 1 to 24.
    EXPECT_FALSE(showScreenImage(ui, tempPath("no_such_image.scr")));
    EXPECT_EQ(std::memcmp(before, m.video, kVideoBytes), 0);

    // 4000 bytes: 31 records (3968) are read, rows 1 to 24 shown, NUL becomes FEh.
    std::string image("\xFD\x00\xB0\x00\x00\x00\x0F", 7);
    // The picture starts after 7 leading bytes and holds 1920 cells, which is 24 rows of 80.
    for (int i = 0; i < 3840 / 2; ++i) {
        image += static_cast<char>('A' + i % 26);
        image += static_cast<char>(0x1E);
    }
    image[7] = 0;      // character of (1, 1)
    image[7 + 3] = 0;  // attribute of (2, 1)
    image += std::string(4000 - image.size(), 'Q');
    ASSERT_EQ(image.size(), 4000u);
    writeBytes(tempPath("full_image.scr"), image);
    m.charAt(5, 25) = 'r';
    EXPECT_TRUE(showScreenImage(ui, tempPath("full_image.scr")));
    EXPECT_EQ(m.charAt(1, 1), 0xFE);
    EXPECT_EQ(m.attrAt(2, 1), 0xFE);
    EXPECT_EQ(m.charAt(2, 1), 'B');
    EXPECT_EQ(m.attrAt(3, 1), 0x1E);
    // The last cell has index 1919, and 1919 % 26 = 21, so it shows V.
    EXPECT_EQ(m.charAt(80, 24), static_cast<std::uint8_t>('A' + (1919 % 26)));
    EXPECT_EQ(m.charAt(5, 25), 'r');  // row 25 untouched by the 121 bytes beyond rows 1 to 24

    // A short file shows what it has; the rest of rows 1 to 24 is blank, with nothing left over.
    writeBytes(tempPath("short_image.scr"), image.substr(0, 7 + 5));
    // The 5 bytes after the first 7 are two and a half cells. A zero byte from the file is shown
    // as 0xFE, but what the file lacks stays 0, which tells the two apart.
    EXPECT_TRUE(showScreenImage(ui, tempPath("short_image.scr")));
    EXPECT_EQ(m.charAt(1, 1), 0xFE);
    EXPECT_EQ(m.charAt(3, 1), 'C');
    EXPECT_EQ(m.attrAt(3, 1), 0x00);  // the half cell's missing attribute
    EXPECT_EQ(m.charAt(4, 1), 0);
    EXPECT_EQ(m.charAt(80, 24), 0);

    writeBytes(tempPath("empty_image.scr"), "");
    EXPECT_TRUE(showScreenImage(ui, tempPath("empty_image.scr")));
    EXPECT_EQ(m.charAt(2, 1), 0);
    EXPECT_EQ(m.charAt(5, 25), 'r');
}
