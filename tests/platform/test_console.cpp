#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/screen_log.h"

using namespace vantor;

TEST(Console, WritesWrapAndScrollInsideTheWindow) {
    Machine m;
    conWindow(m, 10, 5, 14, 6);  // 5 wide, 2 high
    conTextAttr(m, 0x1E);
    conWrite(m, "abcdefgh");
    EXPECT_EQ(screenRowText(m, 5, 10, 14), "abcde");
    EXPECT_EQ(screenRowText(m, 6, 10, 14), "fgh  ");
    EXPECT_EQ(conWhereX(m), 4);
    EXPECT_EQ(conWhereY(m), 2);
    conWrite(m, "ij");  // fills the last cell: the window scrolls up
    EXPECT_EQ(screenRowText(m, 5, 10, 14), "fghij");
    EXPECT_EQ(screenRowText(m, 6, 10, 14), "     ");
    EXPECT_EQ(m.attrAt(10, 6), 0x1E);      // the freed line in the current colours
    EXPECT_EQ(m.charAt(9, 5), ' ');        // nothing outside the window
    EXPECT_EQ(m.charAt(15, 5), ' ');
    EXPECT_EQ(m.attrAt(15, 6), 0x07);
    conWrite(m, "xy\bZ\rQ\n");
    EXPECT_EQ(screenRowText(m, 5, 10, 14), "QZ   ");  // LF on the bottom row scrolled once more
    EXPECT_EQ(screenRowText(m, 6, 10, 14), "     ");
    EXPECT_EQ(conWhereY(m), 2);
}

TEST(Console, GotoIsWindowRelativeAndIgnoresPlacesOutside) {
    Machine m;
    conWindow(m, 2, 13, 79, 23);
    conGotoXY(m, 3, 4);
    EXPECT_EQ(m.cursor.col, 4);
    EXPECT_EQ(m.cursor.row, 16);
    conGotoXY(m, 79, 1);  // column 80 lies outside the window
    EXPECT_EQ(m.cursor.col, 4);
    conWindow(m, 5, 5, 4, 4);  // impossible window: kept the old one
    EXPECT_EQ(m.console.window.left, 2);
    conTextAttr(m, 0x70);
    conClrScr(m);
    EXPECT_EQ(m.attrAt(2, 13), 0x70);
    EXPECT_EQ(m.attrAt(79, 23), 0x70);
    EXPECT_EQ(m.attrAt(1, 13), 0x07);
    EXPECT_EQ(m.attrAt(80, 23), 0x07);
    EXPECT_EQ(m.attrAt(2, 24), 0x07);
    EXPECT_EQ(conWhereX(m), 1);
    EXPECT_EQ(conWhereY(m), 1);
}

TEST(Bios, ScrollRectangleUpAndDown) {
    Machine m;
    for (int r = 1; r <= 4; ++r) m.charAt(2, r) = static_cast<std::uint8_t>('0' + r);
    biosScrollUp(m, 1, 2, 1, 3, 4, 0x4F);
    EXPECT_EQ(std::string({char(m.charAt(2, 1)), char(m.charAt(2, 2)), char(m.charAt(2, 3)), char(m.charAt(2, 4))}),
              "234 ");
    EXPECT_EQ(m.attrAt(3, 4), 0x4F);
    EXPECT_EQ(m.attrAt(4, 4), 0x07);
    biosScrollDown(m, 2, 2, 1, 3, 4, 0x07);
    EXPECT_EQ(std::string({char(m.charAt(2, 1)), char(m.charAt(2, 2)), char(m.charAt(2, 3)), char(m.charAt(2, 4))}),
              "  23");
    biosScrollUp(m, 0, 1, 1, 200, 200, 0x11);  // 0 clears; the rectangle is held to the screen
    EXPECT_EQ(m.charAt(2, 4), ' ');
    EXPECT_EQ(m.attrAt(80, 25), 0x11);
}
