/*
 * Tests the ASKFOR questions from their text to the screen. Parsing cases take a token apart and
 * fill a choice table; dialog cases run the choice list, the yes/no box and the input window on a
 * headless machine fed with a key script. A script that completes the dialog yields its answer.
 * One that runs out earlier makes the dialog throw ProgramExit, which leaves it drawn so that its
 * cells can be read. A machine opened without a script gets a default answer at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "generator/interact/interact.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "uilib/ui.h"

namespace vantor {
namespace {

std::string screenText(Machine& m, int col, int row, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(m.charAt(col + i, row));
    return s;
}

std::vector<std::string> choicesOf(const ChoiceTable& t) {
    return std::vector<std::string>(t.entries.begin(), t.entries.begin() + t.count);
}

// Prompts keep their blanks, while the name becomes upper case and only its last word counts: my
// choice gives CHOICE. The list is split off only after a blank, so LIST:a:b: stays whole in the
// format.
TEST(AskForParse, TakesTheTokenApart) {
    struct {
        const char* token;
        const char* format;
        const char* list;
        const char* prompt;
        const char* name;
    } cases[] = {
        {"<<ASKFOR INPUT; Enter the module name; modname>>", "INPUT", "", " Enter the module name", "MODNAME"},
        {"<<askfor yesno;Continue?;GOON>>", "YESNO", "", "Continue?", "GOON"},
        {"  <<ASKFOR LIST /one/two/; Pick ;  my choice  >>  ", "LIST", "/ONE/TWO/", " Pick ", "CHOICE"},
        {"<<ASKFOR SCR;;>>", "SCR", "", "", ""},
        {"<<ASKFOR LIST:a:b:; p; X>>", "LIST:A:B:", "", " p", "X"},
        {"{{ASKFOR FLD ; Field: ; F1}}", "FLD", "", " Field: ", "F1"},
    };
    for (const auto& c : cases) {
        AskForParts p;
        ASSERT_TRUE(parseAskFor(c.token, p)) << c.token;
        EXPECT_EQ(p.format, c.format) << c.token;
        EXPECT_EQ(p.list, c.list) << c.token;
        EXPECT_EQ(p.prompt, c.prompt) << c.token;
        EXPECT_EQ(p.name, c.name) << c.token;
    }
}

// One semicolon is not enough: the second row has a format and a prompt, but nothing marks where
// the name begins.
TEST(AskForParse, MissingSemicolonsAreABadFormat) {
    AskForParts p;
    EXPECT_FALSE(parseAskFor("<<ASKFOR INPUT Enter a name NAME>>", p));
    EXPECT_FALSE(parseAskFor("<<ASKFOR INPUT; Enter a name NAME>>", p));
    EXPECT_FALSE(parseAskFor("<<>>", p));
    EXPECT_FALSE(parseAskFor("", p));
}

// A list that opens with a delimiter is split at it, with the blanks around choices trimmed;
// otherwise blanks and commas separate the words. Choices are cut to ten characters and the rest
// dropped, so ABCDEFGHIJKLMNOP Q gives ABCDEFGHIJ and Q.
TEST(ChoiceList, DelimitedAndWordForms) {
    struct {
        const char* list;
        std::vector<std::string> choices;
    } cases[] = {
        {"/ONE/TWO/THREE/", {"ONE", "TWO", "THREE"}},
        {"A B,C", {"A", "B", "C"}},
        {" / ONE / TWO / ", {"ONE", "TWO"}},
        {"/ABCDEFGHIJKLMNOP/X/", {"ABCDEFGHIJ", "X"}},
        {"ABCDEFGHIJKLMNOP Q", {"ABCDEFGHIJ", "Q"}},
        {"C:\\TPL A.B+C ?D", {"C:\\TPL", "A.B+C", "D"}},
        {"ONE, TWO,,", {"ONE", "TWO"}},
        {"Z", {"Z"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        ChoiceTable t;
        parseChoiceList(c.list, t);
        EXPECT_EQ(choicesOf(t), c.choices) << c.list;
    }
}

TEST(ChoiceList, HoldsAtMost256) {
    ChoiceTable t;
    std::string list;
    // Words W0 to W299 overrun the table by 44; the first 256 stay, so the last slot holds W255.
    for (int i = 0; i < 300; ++i) list += "W" + std::to_string(i) + " ";
    parseChoiceList(list, t);
    EXPECT_EQ(t.count, kChoiceSlots);
    EXPECT_EQ(t.entries[255], "W255");
    emptyChoices(t);
    EXPECT_EQ(t.count, 0);
    EXPECT_TRUE(t.entries[10].empty());
}

// Names start at C1, so the number in a name equals the 1-based selection pickChoice reports.
ChoiceTable numbered(int n) {
    ChoiceTable t;
    for (int i = 1; i <= n; ++i) addChoice(t, "C" + std::to_string(i));
    return t;
}

struct PickCase {
    int count;
    const char* keys;
    const char* chosen;
    int firstShown;  // the choice shown at row 17, column 3 when Enter was pressed
};

class PickKeys : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickKeys, MoveTheSelection) {
    const PickCase& c = GetParam();
    auto m = openHeadlessMachine(c.keys);
    Ui ui(*m);
    ChoiceTable t = numbered(c.count);
    int selection = 1;
    EXPECT_EQ(pickChoice(ui, "Pick one", t, selection), c.chosen) << c.keys;
    EXPECT_EQ("C" + std::to_string(selection), c.chosen);
    std::string first = "C" + std::to_string(c.firstShown);
    // The added blank keeps C1 from matching the start of C13.
    EXPECT_EQ(screenText(*m, 3, 17, static_cast<int>(first.size()) + 1), first + " ") << c.keys;
}

// Rows hold six choices and three rows show, so 25 choices start rows at 1, 7, 13, 19 and 25. Down
// adds six: from C20 it would reach 26, and lands on C25 because a further row exists, but with 24
// choices C20 is already in the last row and stays. PgDn and PgUp move twelve, stopping at the
// ends, so C1 goes to C13 and then C25.
INSTANTIATE_TEST_SUITE_P(
    PickList, PickKeys,
    ::testing::Values(PickCase{25, "<Enter>", "C1", 1},
                      PickCase{25, "<Esc><F1>x<Right><Enter>", "C2", 1},
                      PickCase{25, "<Left><Up><Enter>", "C1", 1},
                      PickCase{25, "<End><Enter>", "C25", 13},
                      PickCase{25, "<End><Home><Enter>", "C1", 1},
                      PickCase{25, "<Down><Down><Down><Right><Down><Enter>", "C25", 13},
                      PickCase{24, "<Down><Down><Down><Right><Down><Enter>", "C20", 7},
                      PickCase{25, "<Down><Down><Down><Enter>", "C19", 7},
                      PickCase{25, "<End><Up><Up><Up><Enter>", "C7", 7},
                      PickCase{25, "<End><Left><Left><Left><Left><Left><Left><Left><Enter>", "C18", 13},
                      PickCase{25, "<End><Right><Enter>", "C25", 13},
                      PickCase{25, "<PgDn><Enter>", "C13", 1},
                      PickCase{25, "<PgDn><PgDn><Enter>", "C25", 13},
                      PickCase{25, "<End><PgUp><Enter>", "C13", 13},
                      PickCase{25, "<End><PgUp><PgUp><Enter>", "C1", 1},
                      PickCase{5, "<PgDn><End><Down><Enter>", "C5", 1},
                      PickCase{10, "<Down><PgUp><Enter>", "C1", 1}));

TEST(PickList, DrawsTheBoxPageAndHighlight) {
    // the script ends while the list is up, so the screen shows the question
    auto m = openHeadlessMachine("<Right>");
    Ui ui(*m);
    ChoiceTable t = numbered(25);
    std::string prompt(90, 'p');
    prompt.replace(0, 5, "Start");
    int selection = 1;
    try {
        pickChoice(ui, prompt, t, selection);
        FAIL() << "the list must wait for Enter";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
    EXPECT_EQ(static_cast<unsigned char>(m->charAt(1, 14)), 0xD5);
    EXPECT_EQ(static_cast<unsigned char>(m->charAt(80, 14)), 0xB8);
    EXPECT_EQ(static_cast<unsigned char>(m->charAt(1, 20)), 0xD4);
    EXPECT_EQ(static_cast<unsigned char>(m->charAt(80, 20)), 0xBE);
    EXPECT_EQ(static_cast<unsigned char>(m->charAt(1, 17)), 0xB3);
    EXPECT_EQ(screenText(*m, 21, 20, 37), " Use arrows and press \x11\xD9 to continue ");
    EXPECT_EQ(m->attrAt(21, 20), 0x70);
    // the prompt cut to 76, centred on column 40
    EXPECT_EQ(screenText(*m, 2, 15, 76), prompt.substr(0, 76));
    EXPECT_EQ(m->charAt(78, 15), ' ');
    // choices 1 to 18 on three rows of six, 19 on none
    EXPECT_EQ(screenText(*m, 3, 17, 2), "C1");
    // Cells are 13 columns apart, so the sixth choice starts at 3 + 5 * 13 = 68.
    EXPECT_EQ(screenText(*m, 68, 17, 2), "C6");
    EXPECT_EQ(screenText(*m, 3, 18, 2), "C7");
    EXPECT_EQ(screenText(*m, 68, 19, 3), "C18");
    // C2 highlighted: a blank, the choice and a blank from one column further left
    EXPECT_EQ(screenText(*m, 15, 17, 4), " C2 ");
    for (int col = 15; col < 19; ++col) EXPECT_EQ(m->attrAt(col, 17), 0x70) << col;
    EXPECT_EQ(m->attrAt(2, 17), 0x0F);
    // The highlight has moved to C2, but with no Enter pressed the caller's selection must still
    // be 1.
    EXPECT_EQ(selection, 1);
}

// With no choices Esc ends the wait and gives empty text, while a filled list passes over Esc. The
// starting selection of 3 points at no entry and must do no harm.
TEST(PickList, EmptyTableWaitsForEnterOrEsc) {
    auto m = openHeadlessMachine("<Down>x<Esc>");
    Ui ui(*m);
    ChoiceTable t;
    int selection = 3;
    EXPECT_EQ(pickChoice(ui, "", t, selection), "");
}

TEST(PickList, BatchRunTakesTheFirstChoice) {
    auto m = openHeadlessMachine("", false);
    Ui ui(*m);
    ChoiceTable t = numbered(4);
    int selection = 1;
    EXPECT_EQ(pickChoice(ui, "", t, selection), "C1");
    ChoiceTable none;
    EXPECT_EQ(pickChoice(ui, "", none, selection), "");
}

// Left and Right both swap the two buttons, so Left from Yes reaches No and two Rights come back.
// The letters y and n answer without Enter, and keys such as Esc and F1 are passed over.
TEST(YesNoBox, KeysChooseTheAnswer) {
    struct {
        bool defaultAnswer;
        const char* keys;
        bool answer;
    } cases[] = {
        {true, "n", false},      {true, "N", false},         {false, "y", true},
        {true, "<Enter>", true}, {false, "<Enter>", false},  {true, "<Left><Enter>", false},
        {true, "<Right><Right><Enter>", true}, {true, "x<Esc><F1><Up>n", false},
    };
    for (const auto& c : cases) {
        auto m = openHeadlessMachine(c.keys);
        Ui ui(*m);
        EXPECT_EQ(yesNoBox(ui, c.defaultAnswer, "Continue?"), c.answer) << c.keys;
    }
}

TEST(YesNoBox, DrawsPromptAndButtonsAndPutsTheScreenBack) {
    auto m = openHeadlessMachine("<Right>");
    Ui ui(*m);
    std::uint8_t before[kVideoBytes];
    std::string prompt(90, 'q');
    try {
        yesNoBox(ui, true, prompt);
        FAIL();
    } catch (const ProgramExit&) {
    }
    // Ninety characters are cut to 78, filling columns 2 to 79 and leaving column 80 free of
    // prompt text.
    EXPECT_EQ(screenText(*m, 2, 16, 78), std::string(78, 'q'));
    EXPECT_EQ(m->charAt(80, 16) == 'q', false);
    // Yes takes columns 35 to 39 and No 40 to 43, so the attributes at 35 and 40 tell which one is
    // highlighted.
    EXPECT_EQ(screenText(*m, 35, 18, 9), " Yes  No ");
    EXPECT_EQ(m->attrAt(35, 18), 0x0F);  // Right moved the choice to No
    EXPECT_EQ(m->attrAt(40, 18), 0x70);
    EXPECT_EQ(screenText(*m, 21, 20, 38), " Use arrows and press \x11\xD9 to continue. ");

    auto m2 = openHeadlessMachine("y");
    Ui ui2(*m2);
    // Copied after the Ui is built, so that only what yesNoBox itself leaves changed can make the
    // comparison fail.
    std::memcpy(before, m2->video, sizeof before);
    int col = 0, row = 0;
    EXPECT_TRUE(yesNoBox(ui2, false, "Short"));
    col = m2->cursor.col;
    row = m2->cursor.row;
    EXPECT_EQ(std::memcmp(before, m2->video, sizeof before), 0);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 1);
}

// Esc empties the field without ending the window, so x, Esc, y gives y. Up and F3 leave the text
// alone.
TEST(InputWindow, EditsUntilEnter) {
    struct {
        const char* start;
        const char* keys;
        const char* result;
    } cases[] = {
        {"", "abc<Enter>", "abc"},
        {"ABC", "<End>d<Enter>", "ABCd"},
        {"", "x<Esc>y<Enter>", "y"},
        {"keep", "<Up><F3><Enter>", "keep"},
    };
    for (const auto& c : cases) {
        auto m = openHeadlessMachine(c.keys);
        Ui ui(*m);
        EXPECT_EQ(inputWindow(ui, "Name", c.start), c.result) << c.keys;
    }
    auto batch = openHeadlessMachine("", false);
    Ui ui(*batch);
    EXPECT_EQ(inputWindow(ui, "Name", "start"), "start");
}

TEST(InputWindow, ShowsHintPromptAndField) {
    auto m = openHeadlessMachine("ab");
    Ui ui(*m);
    try {
        inputWindow(ui, "Module name", "");
        FAIL();
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(screenText(*m, 18, 20, 44), " Enter information and press \x11\xD9 to continue ");
    EXPECT_EQ(screenText(*m, 34, 16, 11), "Module name");
    EXPECT_EQ(screenText(*m, 2, 18, 3), "ab ");
    // The field runs from column 2 to 79; its two ends stand for the whole.
    EXPECT_EQ(m->attrAt(2, 18), 0x70);
    EXPECT_EQ(m->attrAt(79, 18), 0x70);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Any token taken apart and any list split keeps the table's bounds.
TEST(AskForParse, RandomTextKeepsTheBounds) {
    const char pieces[] = "ASKFOR LIST;; /:,.-_\\?+abcXYZ09<>{}\t";
    // A fixed seed gives the same 2000 texts on every run, so a failure can be repeated.
    std::uint32_t seed = 99;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // cycles. n must not be 0.
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        int len = static_cast<int>(next(300));
        for (int i = 0; i < len; ++i) text += pieces[next(sizeof pieces - 1)];
        AskForParts p;
        // Random text need not parse, so the name is checked only when it does; the list is split
        // either way.
        if (parseAskFor("<<ASKFOR " + text + ">>", p)) {
            EXPECT_EQ(p.name.find(' '), std::string::npos);
            EXPECT_EQ(p.name, upperCase(p.name));
        }
        ChoiceTable t;
        parseChoiceList(text, t);
        EXPECT_LE(t.count, kChoiceSlots);
        for (int i = 0; i < t.count; ++i) EXPECT_LE(t.entries[static_cast<std::size_t>(i)].size(), kChoiceLength);
    }
}

}  // namespace
}  // namespace vantor
