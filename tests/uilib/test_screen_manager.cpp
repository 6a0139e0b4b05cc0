#include <gtest/gtest.h>

#include <cstring>

#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/screen_log.h"
#include "uilib/ui.h"

using namespace vantor;

namespace {

// A screen where every cell differs, so that any cell put back wrongly shows.
void fillPattern(Machine& m) {
    for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
        m.video[i * 2] = static_cast<std::uint8_t>('!' + i % 90);
        m.video[i * 2 + 1] = static_cast<std::uint8_t>(i % 251);
    }
}

bool sameScreen(const Machine& m, const std::uint8_t* video) { return std::memcmp(m.video, video, kVideoBytes) == 0; }

}  // namespace

TEST(ScreenManager, NestedWindowsComeOffInOrderAndAllRestoresEverything) {
    Machine m;
    Ui ui(m);
    fillPattern(m);
    biosSetCursorPos(m, 7, 8);
    std::uint8_t start[kVideoBytes];
    std::memcpy(start, m.video, kVideoBytes);

    sendManagerCommand(ui, "~w=infow,bor4,nowait,noperm/");
    std::uint8_t withInfo[kVideoBytes];
    std::memcpy(withInfo, m.video, kVideoBytes);
    EXPECT_FALSE(sameScreen(m, start));
    biosSetCursorPos(m, 30, 2);
    sendManagerCommand(ui, "~w=select,bor2,nowait,row14/");
    ASSERT_EQ(ui.manager.stack.size(), 2u);
    EXPECT_EQ(ui.manager.stack[1].top, 14);

    sendManagerCommand(ui, "~c=last/");
    EXPECT_TRUE(sameScreen(m, withInfo));

    sendManagerCommand(ui, "~w=silent,nowait,row13/");
    sendManagerCommand(ui, "~w=diskfull,nowait/");
    biosSetCursorPos(m, 1, 1);
    biosSetCursorShape(m, 0x30, 7);
    sendManagerCommand(ui, "~c=all/");
    EXPECT_TRUE(ui.manager.stack.empty());
    EXPECT_TRUE(sameScreen(m, start));
    // The cursor is left as the program set it last (hidden at 1,1), not as it was when the
    // windows opened.
    EXPECT_EQ(m.cursor.col, 1);
    EXPECT_EQ(m.cursor.row, 1);
    EXPECT_FALSE(m.cursor.visible());

    sendManagerCommand(ui, "~c=last/");  // nothing open: nothing happens
    EXPECT_TRUE(sameScreen(m, start));
}

TEST(ScreenManager, InfoWindowLabelsStandLeftOfTheFigures) {
    Machine m;
    Ui ui(m);
    sendManagerCommand(ui, "~w=infow,bor4,nowait,noperm/");
    // The generator writes at column 50 of rows 9, 11, 12, 13 and at column 43 of rows 15, 16:
    // those cells and the one before them are free, and a label stands to their left.
    const std::pair<int, int> figures[] = {{50, 9}, {50, 11}, {50, 12}, {50, 13}, {43, 15}, {43, 16}};
    for (auto [col, row] : figures) {
        EXPECT_EQ(screenRowText(m, row, col - 1, col + 7), std::string(9, ' ')) << row;
        std::string left = screenRowText(m, row, 14, col - 2);
        EXPECT_NE(left.find_first_not_of(" .:"), std::string::npos) << row;
        EXPECT_EQ(left.back(), ':') << row;
    }
    EXPECT_NE(screenRowText(m, 9).find("IF"), std::string::npos);
    EXPECT_NE(screenRowText(m, 11).find("FOR"), std::string::npos);
    EXPECT_NE(screenRowText(m, 12).find("REPEAT"), std::string::npos);
    EXPECT_NE(screenRowText(m, 15).find("screen"), std::string::npos);
    EXPECT_NE(screenRowText(m, 16).find("field"), std::string::npos);
}

TEST(ScreenManager, SelectWindowFollowsRowAndBorderOptions) {
    Machine m;
    Ui ui(m);
    sendManagerCommand(ui, "~w=select,bor2,nowait,row14/");
    EXPECT_EQ(m.charAt(1, 14), 0xC9);
    EXPECT_EQ(m.charAt(80, 20), 0xBC);
    sendManagerCommand(ui, "~c=last/");
    // bor0: no frame, the generator draws its own
    sendManagerCommand(ui, "~w=select,nowait,row14,bor0/");
    EXPECT_EQ(m.charAt(1, 14), ' ');
    EXPECT_EQ(m.attrAt(1, 14), 0x0F);
    sendManagerCommand(ui, "~c=last/");
    // a row too low for the window: it is kept on the screen
    sendManagerCommand(ui, "~w=select,bor2,nowait,row24/");
    EXPECT_EQ(ui.manager.stack.back().top + ui.manager.stack.back().height - 1, 25);
}

TEST(ScreenManager, WaitingWindowsCloseWithTheKeyTheyWaitedFor) {
    auto m = openHeadlessMachine("2x");
    Ui ui(*m);
    std::uint8_t start[kVideoBytes];
    std::memcpy(start, m->video, kVideoBytes);
    sendManagerCommand(ui, "~w=errwin/");
    EXPECT_NE(screenRowText(*m, 10).find("1  Show"), std::string::npos);
    EXPECT_NE(screenRowText(*m, 11).find("2  Print"), std::string::npos);
    EXPECT_EQ(readManagerKey(ui), 0x0332);
    EXPECT_TRUE(sameScreen(*m, start));

    sendManagerCommand(ui, "~w=horiz,perm,bor5/");
    EXPECT_EQ(readManagerKey(ui), 0x2D78);
    EXPECT_EQ(ui.manager.stack.size(), 1u);  // a permanent window stays
}

TEST(ScreenManager, PauseTakesAKeyWhenOneComesAndNeverEndsTheRun) {
    auto m = openHeadlessMachine("q");
    Ui ui(*m);
    std::uint8_t start[kVideoBytes];
    std::memcpy(start, m->video, kVideoBytes);
    sendManagerCommand(ui, "~w=noerr/");
    EXPECT_FALSE(sameScreen(*m, start));
    pauseManagerKey(ui);  // takes "q" and closes the window waiting for it
    EXPECT_TRUE(sameScreen(*m, start));
    EXPECT_THROW(readKey(ui), ProgramExit);  // "q" is gone: the script is used up

    // With no key to come the pause goes on at once, and the window goes away all the same.
    sendManagerCommand(ui, "~w=noerr/");
    pauseManagerKey(ui);
    EXPECT_TRUE(sameScreen(*m, start));
    EXPECT_TRUE(ui.manager.stack.empty());
}

TEST(ScreenManager, CommandTextsOfAnyShapeAreSafe) {
    Machine m;
    Ui ui(m);
    sendManagerCommand(ui, "");
    sendManagerCommand(ui, "~k=22/");
    EXPECT_EQ(ui.manager.keyGroup, "22");
    EXPECT_TRUE(ui.manager.stack.empty());
    // Junk, unfinished commands, unknown letters and options do nothing and break nothing.
    for (const char* text : {"~", "~w", "~w=", "~w=infow", "~x=1/", "~c=some/", "no command", "~~~///",
                             "~w=infow,bor99999999999,row-3,rowx/"}) {
        sendManagerCommand(ui, text);
    }
    ASSERT_EQ(ui.manager.stack.size(), 1u);  // only the last one opened a window
    sendManagerCommand(ui, "~c=all/");

    // Unknown windows get a box of their own; two commands in one text both run.
    sendManagerCommand(ui, "~w=strange/~w=welcome,perm/");
    ASSERT_EQ(ui.manager.stack.size(), 2u);
    EXPECT_EQ(ui.manager.stack[0].name, "strange");

    // Text beyond the limit is not sent: the second command is cut off.
    sendManagerCommand(ui, "~c=all/");
    ui.managerCommandLimit = 12;
    sendManagerCommand(ui, "~w=noerr/   ~w=execute,perm/");
    ASSERT_EQ(ui.manager.stack.size(), 1u);
    EXPECT_EQ(ui.manager.stack[0].name, "noerr");
}

TEST(ScreenManager, PermanentWindowsOpenedAgainReplaceThemselves) {
    Machine m;
    Ui ui(m);
    std::uint8_t blank[kVideoBytes];
    std::memcpy(blank, m.video, sizeof blank);
    for (int i = 0; i < 200; ++i) sendManagerCommand(ui, "~w=horiz,perm,bor5/~w=welcome,perm/");
    ASSERT_EQ(ui.manager.stack.size(), 2u);
    std::uint8_t menuScreen[kVideoBytes];
    std::memcpy(menuScreen, m.video, sizeof menuScreen);
    // The command list's window, then the menu's frame again: nothing of the list is left.
    sendManagerCommand(ui, "~w=execute,perm/");
    sendManagerCommand(ui, "~w=horiz,perm,bor5/~w=welcome,perm/");
    ASSERT_EQ(ui.manager.stack.size(), 2u);
    EXPECT_EQ(ui.manager.stack[0].name, "horiz");
    EXPECT_EQ(ui.manager.stack[1].name, "welcome");
    EXPECT_EQ(std::memcmp(m.video, menuScreen, sizeof menuScreen), 0);
    sendManagerCommand(ui, "~c=all/");
    EXPECT_TRUE(ui.manager.stack.empty());
    EXPECT_EQ(std::memcmp(m.video, blank, sizeof blank), 0);
}

TEST(ScreenManager, WindowsPilingUpKeepTheStackBounded) {
    Machine m;
    Ui ui(m);
    for (int i = 0; i < 200; ++i) sendManagerCommand(ui, "~w=silent,nowait,row13/");
    EXPECT_EQ(ui.manager.stack.size(), kManagerStackLimit);
    sendManagerCommand(ui, "~c=all/");
    EXPECT_TRUE(ui.manager.stack.empty());
}
