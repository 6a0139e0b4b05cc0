// The menu bar end to end: the start choice, moving with arrows, keypad digits and hot letters,
// and the exit codes.
#include <gtest/gtest.h>

#include "menu/menu_bar.h"
#include "menu_fixture.h"

namespace vantor::test {
namespace {

// Which item a shot shows highlighted, checking that exactly one is and that row 5 carries its
// description; 0 when none or more than one.
int highlighted(const Shot& s) {
    int found = 0;
    for (int i = 1; i <= kMenuItems; ++i) {
        const MenuItem& it = kMenuBar[i - 1];
        bool on = s.attr(it.column, 2) == 0x70 && s.attr(it.column, 3) == 0x70;
        bool off = s.attr(it.column, 2) == 0x0F && s.attr(it.column, 3) == 0x0F;
        EXPECT_TRUE(on || off) << "item " << i;
        if (on) found = found ? -1 : i;
    }
    if (found <= 0) return 0;
    const MenuItem& it = kMenuBar[found - 1];
    EXPECT_EQ(s.text(3, 5, static_cast<int>(it.description.size())), it.description);
    EXPECT_EQ(s.text(3, 5, 75), std::string(it.description) + std::string(75 - it.description.size(), ' '));
    for (int col = 3; col < 78; ++col) EXPECT_EQ(s.attr(col, 5), 0x70) << col;
    return found;
}

TEST(MenuBar, ItemsStandAtTheirColumnsOnTwoRows) {
    MenuSandbox sb("layout");
    EXPECT_EQ(sb.run("1", ""), 3);  // no keys: the first read ends the run
    const Shot& s = sb.shot(1);
    EXPECT_EQ(s.text(3, 2, 8), " Screen ");
    EXPECT_EQ(s.text(3, 3, 8), " Editor ");
    EXPECT_EQ(s.text(15, 2, 10), " Program  ");
    EXPECT_EQ(s.text(15, 3, 11), " Generator ");
    EXPECT_EQ(s.text(30, 2, 10), " eXecute  ");
    EXPECT_EQ(s.text(30, 3, 10), " Commands ");
    EXPECT_EQ(s.text(44, 2, 6), " Exit ");
    EXPECT_EQ(s.text(44, 3, 6), "      ");
    EXPECT_EQ(highlighted(s), 1);
    EXPECT_FALSE(s.cursor.visible());
}

TEST(MenuBar, StartChoiceIsTheParameterAnd15) {
    struct Case {
        const char* parameter;
        int item;
    } cases[] = {{"3", 3}, {"7", 1}, {"19", 3}, {"4", 4}, {"2", 2}, {"0", 1},
                 {"-13", 3}, {" 2 ", 2}, {"abc", 1}, {"3x", 1}, {"", 1}, {"99999", 1}};
    for (const Case& c : cases) {
        MenuSandbox sb("start");
        sb.run(c.parameter, "");
        EXPECT_EQ(highlighted(sb.shot(1)), c.item) << "parameter '" << c.parameter << "'";
        EXPECT_EQ(startChoice(c.parameter), c.item) << c.parameter;
    }
    MenuSandbox sb("start-missing");
    sb.runWith({sb.interpreter.string(), sb.work.string()}, {});
    EXPECT_EQ(highlighted(sb.shot(1)), 1);
}

TEST(MenuBar, KeysChooseAndExit) {
    struct Case {
        const char* start;
        std::vector<KeyCode> keys;
        int exitCode;
    } cases[] = {
        {"1", keysOf("p"), 22},                        // hot letter: at once, no Enter
        {"4", keysOf("zp"), 22},                       // other keys are ignored
        {"1", keysOf("S"), 11},
        {"2", keysOf("e"), 44},
        {"1", keysOf("<Enter>"), 11},
        {"1", keysOf("<Left><Enter>"), 44},            // Left on Screen wraps to Exit
        {"4", keysOf("<Right><Enter>"), 11},           // Right on Exit wraps to Screen
        {"2", keysOf("<End><Enter>"), 44},
        {"3", keysOf("<Home><Enter>"), 11},
        {"2", keysOf("<Right><Left><Enter>"), 22},
        {"1", {0x4D36, 0x4D36, 0x4B34, key::Enter}, 22},  // keypad 6, 6, 4
        {"1", {0x4F31, key::Enter}, 44},                   // keypad 1: End
        {"4", {0x4737, key::Enter}, 11},                   // keypad 7: Home
        {"1", {key::F1, key::Up, key::Tab, 0x0231, key::Right, key::Enter}, 22},  // 0231h: the main keyboard's 1
        {"1", keysOf("<Esc><Right><Esc><Enter>"), 22},  // Esc keeps the current item
    };
    for (const Case& c : cases) {
        MenuSandbox sb("keys");
        EXPECT_EQ(sb.runWith({sb.interpreter.string(), sb.work.string(), c.start}, c.keys), c.exitCode)
            << "start " << c.start << ", keys " << c.keys.size();
        EXPECT_TRUE(sb.exitShot.cursor.visible());
        EXPECT_FALSE(fs::exists(sb.argLog));
    }
}

TEST(MenuBar, MovingRedrawsTheOldItemPlain) {
    MenuSandbox sb("move");
    sb.run("1", "<Right><Right><Left>");
    EXPECT_EQ(highlighted(sb.shot(1)), 1);
    EXPECT_EQ(highlighted(sb.shot(2)), 2);
    EXPECT_EQ(highlighted(sb.shot(3)), 3);
    EXPECT_EQ(highlighted(sb.shot(4)), 2);
}

TEST(MenuBar, HotLetterShowsItsItemChosenAndLeavesTheScreen) {
    MenuSandbox sb("hot");
    EXPECT_EQ(sb.run("4", "p"), 22);
    EXPECT_EQ(highlighted(sb.exitShot), 2);
}

TEST(MenuBar, ExitClearsTheScreenTheOthersDoNot) {
    MenuSandbox sb("exit");
    EXPECT_EQ(sb.run("1", "e"), 44);
    for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(sb.exitShot.row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(sb.exitShot.attr(40, 12), 0x07);
    EXPECT_EQ(sb.run("1", "s"), 11);
    EXPECT_EQ(sb.exitShot.text(3, 2, 8), " Screen ");
}

TEST(MenuBar, EscDrawsTheMenuAgainAndExitsNothing) {
    MenuSandbox sb("esc");
    EXPECT_EQ(sb.run("2", "<Esc><Esc>"), 3);
    ASSERT_EQ(sb.shots.size(), 3u);
    EXPECT_EQ(highlighted(sb.shot(2)), 2);
    EXPECT_EQ(sb.shot(2).video, sb.shot(1).video);
    EXPECT_EQ(sb.shot(3).video, sb.shot(1).video);
}

}  // namespace
}  // namespace vantor::test
