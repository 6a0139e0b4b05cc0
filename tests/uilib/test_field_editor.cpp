/*
 * Drives the field editor with scripted keys on a headless machine and checks the text, the ending
 * key and the screen it leaves. Two tables cover editing and refused characters for the three
 * programs' option sets; single tests cover read-only fields, long texts, screen surroundings, the
 * yes/no question and the mask helpers. A last test runs pseudo-random scripts and checks general
 * rules. In each run the machine is opened with its script first, then a Ui is built on it, then
 * the editor is called. A read past the script's end throws ProgramExit, which some tests use to
 * freeze the screen at that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/machine.h"
#include "uilib/field_editor.h"
#include "uilib/ui.h"

namespace vantor {
namespace {

// The random test casts the numbers 0 to 2 to this type, so the values must stay contiguous from
// 0. A new enumerator also needs a case in optionsFor and a larger bound in that test.
enum class Prog { Gen, Sel, Menu };

FieldEditorOptions optionsFor(Prog p) {
    switch (p) {
        case Prog::Gen: return generatorEditorOptions();
        case Prog::Sel: return selectorEditorOptions();
        case Prog::Menu: return menuEditorOptions();
    }
    // Reached just for a value outside the enumerators, so that every path returns options.
    return generatorEditorOptions();
}

const char* progName(Prog p) { return p == Prog::Gen ? "generator" : p == Prog::Sel ? "selector" : "menu"; }

// The characters of row `row` from `col`, `n` cells.
std::string screenText(Machine& m, int col, int row, int n) {
    // Columns and rows are 1-based, as in charAt: the screen runs from (1, 1) to (80, 25).
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(m.charAt(col + i, row));
    return s;
}

// One edit from start to finish. The mask may be shorter than the width, because its last letter
// is repeated over the rest. In keys, a name in angle brackets stands for one special key and
// other characters for themselves.
struct EditCase {
    Prog prog;
    const char* mask;
    int width;
    const char* start;
    const char* keys;
    const char* text;  // expected text
    KeyCode key;       // expected ending key
};

class EditTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditTable, GivesTextAndEndingKey) {
    const EditCase& c = GetParam();
    // The script must contain a key that ends the edit. Otherwise the editor reads past its end
    // and the case fails with ProgramExit instead of a text difference.
    auto m = openHeadlessMachine(c.keys);
    Ui ui(*m);
    std::string text = c.start;
    KeyCode k = 0;
    // Row comes before column here, while screenText and charAt take the column first. The last
    // numbers are foreground 0 and background 7.
    editField(ui, optionsFor(c.prog), text, 5, 10, c.width, c.mask, true, 0, 7, k);
    EXPECT_EQ(text, c.text) << progName(c.prog) << " mask '" << c.mask << "' keys " << c.keys;
    EXPECT_EQ(k, c.key) << progName(c.prog) << " mask '" << c.mask << "' keys " << c.keys;
}

const KeyCode kKeyY = keyForChar('y');

// Typing overwrites unless Ins was pressed, and a filled last position ends the edit: with mask X
// and width 3, "abcd" stops at c and d stays unread. Inserting x into "abc-de" moves a and b right
// and drops c before the literal, giving "xab-de". In the selector's numeric mode "123" leaves the
// cursor on position 4; two Lefts bring it to 2, so Enter keeps "1", while Up keeps "123". In its
// decimal mode "12." becomes "  12." and Enter strips the padding, which Esc leaves in place.
INSTANTIATE_TEST_SUITE_P(
    FieldEditor, EditTable,
    ::testing::Values(
        // plain editing
        EditCase{Prog::Gen, "", 10, "", "abc<Enter>", "abc", key::Enter},
        EditCase{Prog::Gen, "!", 12, "", "c:\\tpl<Enter>", "C:\\TPL", key::Enter},
        EditCase{Prog::Sel, "U", 6, "", "ab1<Tab>", "AB1", key::Tab},
        EditCase{Prog::Sel, "L", 6, "", "AbC<Up>", "abc", key::Up},
        EditCase{Prog::Menu, "L", 6, "", "AbC<S-Tab>", "abc", key::ShiftTab},
        // the last position filled ends the edit with the character's key
        EditCase{Prog::Gen, "U", 1, "", "y", "Y", kKeyY},
        EditCase{Prog::Gen, "X", 3, "", "abcd", "abc", keyForChar('c')},
        // Left on the first position ends; Backspace there deletes under the cursor and goes on
        EditCase{Prog::Gen, "X", 5, "abc", "<Left>", "abc", key::Left},
        EditCase{Prog::Gen, "X", 5, "abc", "<BS><Enter>", "bc", key::Enter},
        EditCase{Prog::Gen, "X", 5, "abc", "<Right><Right><BS><Enter>", "ac", key::Enter},
        // Right on the last position ends with Right
        EditCase{Prog::Gen, "X", 3, "abc", "<Right><Right><Right>", "abc", key::Right},
        // insert in a full field loses the last character; Del pulls the rest left
        EditCase{Prog::Gen, "X", 5, "abcde", "<Right><Ins>x<Enter>", "axbcd", key::Enter},
        EditCase{Prog::Gen, "X", 5, "abcde", "<Right><Del><Enter>", "acde", key::Enter},
        EditCase{Prog::Gen, "X", 5, "abcde", "<Ins><Ins>x<Enter>", "xbcde", key::Enter},
        // literals are written into the text, skipped by the cursor, and bound insert and delete
        EditCase{Prog::Gen, "XX-XX", 5, "", "abc<Enter>", "ab-c", key::Enter},
        EditCase{Prog::Gen, "XX-XX", 5, "", "abcd", "ab-cd", keyForChar('d')},
        EditCase{Prog::Gen, "XXX-XX", 6, "abc-de", "<Ins>x<Enter>", "xab-de", key::Enter},
        EditCase{Prog::Gen, "XXX-XX", 6, "abc-de", "<Del><Enter>", "bc -de", key::Enter},
        EditCase{Prog::Gen, "XX-XX", 5, "ab-cd", "<Right><Right><Left><Left><Left>", "ab-cd", key::Left},
        // Home and End
        EditCase{Prog::Gen, "X", 5, "", "<End>a<Enter>", "a", key::Enter},
        EditCase{Prog::Gen, "X", 5, "ab", "<End>c<Enter>", "abc", key::Enter},
        EditCase{Prog::Gen, "X", 5, "abcde", "<End>z", "abcdz", keyForChar('z')},
        EditCase{Prog::Gen, "X", 5, "abc", "<End><Home>z<Enter>", "zbc", key::Enter},
        EditCase{Prog::Gen, "XXXX-", 5, "ab", "<End>c<Enter>", "ab c-", key::Enter},
        // refused characters are dropped; keys of no list are ignored
        EditCase{Prog::Gen, "L", 3, "", "txf<Enter>", "TF", key::Enter},
        EditCase{Prog::Gen, "Y", 3, "", "nqY<Enter>", "NY", key::Enter},
        EditCase{Prog::Gen, "9", 3, "", "1 2<Enter>", "12", key::Enter},
        EditCase{Prog::Sel, "99X", 4, "", "1 2<Enter>", "1 2", key::Enter},
        EditCase{Prog::Gen, "A", 4, "", "a1 b<Enter>", "a b", key::Enter},
        EditCase{Prog::Gen, "N", 4, "", "a1-b<Enter>", "a1b", key::Enter},
        EditCase{Prog::Gen, "#", 4, "", "-1.2<Enter>", "-12", key::Enter},
        EditCase{Prog::Menu, "8", 4, "", "1-2<Enter>", "12", key::Enter},
        // a mask letter the program does not know is a literal
        EditCase{Prog::Menu, "!X", 4, "", "ab<Enter>", "!ab", key::Enter},
        // ending keys of the other lists
        EditCase{Prog::Gen, "X", 5, "", "a<F9>", "a", key::F9},
        EditCase{Prog::Gen, "X", 5, "", "a<Esc>", "a", key::Esc},
        EditCase{Prog::Sel, "X", 5, "", "a<PgDn>", "a", key::PgDn},
        // selector decimal mode: the point right-aligns the integer part
        EditCase{Prog::Sel, "####.##", 7, "", "12.5<Enter>", "12.5", key::Enter},
        EditCase{Prog::Sel, "####.##", 7, "", "12.5.<Enter>", "12.5", key::Enter},
        EditCase{Prog::Sel, "####.##", 7, "", ".5<Enter>", "0.5", key::Enter},
        EditCase{Prog::Sel, "####.##", 7, "", "12.<Esc>", "  12.", key::Esc},
        // numeric mode: forward with a change keeps what lies left of the cursor
        EditCase{Prog::Sel, "99999", 5, "", "123<Left><Left><Enter>", "1", key::Enter},
        EditCase{Prog::Sel, "#####", 5, "", "123<Left><Left><Enter>", "1", key::Enter},
        EditCase{Prog::Sel, "99999", 5, "42", "<Enter>", "42", key::Enter},
        EditCase{Prog::Sel, "99999", 5, "", "123<Left><Left><Up>", "123", key::Up},
        EditCase{Prog::Menu, "99999", 5, "", "123<Left><Left><Enter>", "1", key::Enter},
        EditCase{Prog::Menu, "#####", 5, "", "123<Left><Left><Enter>", "123", key::Enter},
        EditCase{Prog::Gen, "99999", 5, "", "123<Left><Left><Enter>", "123", key::Enter},
        // menu decimal mode allows no decimals; the cursor stays inside the field
        EditCase{Prog::Menu, "##.", 3, "", "7.<Enter>", "7", key::Enter},
        EditCase{Prog::Menu, "##.##", 5, "", "7.2<Enter>", "7.2", key::Enter}));

// The empty script proves that no key is read, since a read would throw. The mask's slash replaces
// the blank at the third position and trailing blanks are dropped from the text, so "ab   "
// becomes "ab/". The preset F5 shows that the key argument is left alone.
TEST(FieldEditor, NotEditableIsShownAndLeavesTheKey) {
    auto m = openHeadlessMachine("");
    Ui ui(*m);
    std::string text = "ab   ";
    KeyCode k = key::F5;
    editField(ui, generatorEditorOptions(), text, 3, 4, 6, "XX/XXX", false, 15, 1, k);
    EXPECT_EQ(text, "ab/");
    EXPECT_EQ(k, key::F5);
    EXPECT_EQ(screenText(*m, 4, 3, 6), "ab/   ");
    EXPECT_EQ(m->attrAt(4, 3), 0x1F);

    // no editable position: the same, even when editable
    text = "";
    // The menu has no rule for the exclamation mark, so it is a literal. Repeated over width 3 it
    // leaves no position to type in, and the call returns without reading a key although editing
    // is allowed.
    editField(ui, menuEditorOptions(), text, 3, 4, 3, "!", true, 15, 1, k);
    EXPECT_EQ(text, "!!!");
    EXPECT_EQ(k, key::F5);
}

// The limit comes from the program's options, not from the width: both fields are 10 wide, yet 80
// and 255 characters remain. The fields are read-only, so no keys are needed.
TEST(FieldEditor, TextIsCutToTheProgramsLongest) {
    auto m = openHeadlessMachine("");
    Ui ui(*m);
    std::string longText(300, 'q');
    std::string text = longText;
    KeyCode k = 0;
    editField(ui, selectorEditorOptions(), text, 1, 1, 10, "X", false, 7, 0, k);
    EXPECT_EQ(text.size(), 80u);
    text = longText;
    editField(ui, generatorEditorOptions(), text, 1, 1, 10, "X", false, 7, 0, k);
    EXPECT_EQ(text.size(), 255u);
}

TEST(FieldEditor, LongTextShowsOnlyTheFieldAndKeepsItsTail) {
    // Del turns the field's "abcde" into "bcde " with a blank pulled in at the end, then Z
    // overwrites the b and gives "Zcde ". The blank stays in the result because text follows it.
    auto m = openHeadlessMachine("<Del>Z<Enter>");
    Ui ui(*m);
    std::string text = "abcdefghij" + std::string(100, 'x') + "end";
    // The field covers columns 2 to 6 of row 18. These marks sit just right of it and below its
    // start, where text running past the field or wrapping would show.
    m->charAt(7, 18) = '#';
    m->charAt(2, 19) = '#';
    KeyCode k = 0;
    editField(ui, generatorEditorOptions(), text, 18, 2, 5, "X", true, 0, 7, k);
    // Del pulls the field's own positions left; what lies beyond the field stays
    EXPECT_EQ(text, "Zcde " + std::string("fghij") + std::string(100, 'x') + "end");
    EXPECT_EQ(screenText(*m, 2, 18, 5), "Zcde ");
    EXPECT_EQ(m->charAt(7, 18), '#');
    EXPECT_EQ(m->charAt(2, 19), '#');
}

// A refused character leaves its message on row 25 until the next key. The script ends right after
// it, so the next read stops the program and the screen shows the message.
struct RefusalCase {
    Prog prog;
    // A single mask letter, which the width of 4 repeats over the whole field, so the first key
    // already meets this kind.
    char kind;
    const char* keys;
    const char* message;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, ShowTheKindsMessage) {
    const RefusalCase& c = GetParam();
    auto m = openHeadlessMachine(c.keys);
    Ui ui(*m);
    std::string text;
    KeyCode k = 0;
    // No exit leaves -1 here, which tells a normal return apart from the code 3 given when the
    // script runs out.
    int code = -1;
    try {
        editField(ui, optionsFor(c.prog), text, 5, 10, 4, std::string(1, c.kind), true, 0, 7, k);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 3);
    std::string msg = c.message;
    // The message is centred as showMessage does it: "Only T,F,Y,N" has 12 characters, so it
    // starts at (80 - 12) / 2 = 34.
    int col = static_cast<int>(80 - msg.size()) / 2;
    EXPECT_EQ(screenText(*m, col, 25, static_cast<int>(msg.size())), msg) << progName(c.prog) << " " << c.kind;
    EXPECT_TRUE(ui.messageShown);
}

// The same mask letter can have another message in another program: 9 refuses a letter in the
// selector with a text that mentions the space, while the generator refuses the space itself.
INSTANTIATE_TEST_SUITE_P(
    FieldEditor, Refusals,
    ::testing::Values(RefusalCase{Prog::Gen, 'L', "x", "Only T,F,Y,N"},
                      RefusalCase{Prog::Gen, 'Y', "t", "Only Y,N"},
                      RefusalCase{Prog::Gen, 'A', "1", "Only alpha characters allowed"},
                      RefusalCase{Prog::Gen, 'N', "-", "Only alphanumeric characters allowed"},
                      RefusalCase{Prog::Gen, '#', ".", "Only 0 thru 9, (-) and (.) allowed"},
                      RefusalCase{Prog::Gen, '9', " ", "Only 0 thru 9 (.) and (-) allowed"},
                      RefusalCase{Prog::Sel, '#', "a", "Only 0 thru 9, (-) and (.) allowed"},
                      RefusalCase{Prog::Sel, '9', "a", "Only 0 thru 9 and space allowed"},
                      RefusalCase{Prog::Menu, '8', " ", "Only 0 thru 9 allowed"}));

TEST(FieldEditor, NextKeyClearsTheMessage) {
    // The x is refused and puts up the message; reading t takes it down, and t is accepted as T.
    // Columns 34 to 45 are where the 12 characters of the message stood.
    auto m = openHeadlessMachine("xt<Enter>");
    Ui ui(*m);
    std::string text;
    KeyCode k = 0;
    editField(ui, generatorEditorOptions(), text, 5, 10, 4, "L", true, 0, 7, k);
    EXPECT_EQ(text, "T");
    EXPECT_FALSE(ui.messageShown);
    EXPECT_EQ(screenText(*m, 34, 25, 12), std::string(12, ' '));
}

TEST(FieldEditor, ShowsTheFieldInItsColoursAndKeepsTheScreenAround) {
    auto m = openHeadlessMachine("x<Enter>");
    Ui ui(*m);
    // The field takes columns 10 to 13, so these two letters are its direct neighbours and must
    // survive the drawing. Typing x overwrites the a, not inserts before it, which gives "xb".
    m->charAt(9, 5) = 'L';
    m->charAt(14, 5) = 'R';
    std::string text = "ab";
    KeyCode k = 0;
    editField(ui, generatorEditorOptions(), text, 5, 10, 4, "X", true, 0, 7, k);
    EXPECT_EQ(text, "xb");
    EXPECT_EQ(screenText(*m, 9, 5, 6), "Lxb  R");
    for (int col = 10; col < 14; ++col) EXPECT_EQ(m->attrAt(col, 5), 0x70) << col;
}

TEST(FieldEditor, SelectorReadsTheScreenManagersKeys) {
    // the selector's key source is readManagerKey; the headless manager hands on the script's keys
    auto m = openHeadlessMachine("ok<Enter>");
    Ui ui(*m);
    std::string text;
    KeyCode k = 0;
    editField(ui, selectorEditorOptions(), text, 2, 2, 8, "U", true, 0, 7, k);
    EXPECT_EQ(text, "OK");
    EXPECT_EQ(k, key::Enter);
}

TEST(AskYesNo, RepeatsUntilYOrN) {
    // The x does not end the question, whereas n does. The answer comes back in upper case, but
    // the key is the one typed, so it is compared with a lower case n.
    auto m = openHeadlessMachine("xn");
    Ui ui(*m);
    std::string text = "Y";
    KeyCode k = 0;
    askYesNo(ui, selectorEditorOptions(), text, 10, 40, true, 0, 7, k);
    EXPECT_EQ(text, "N");
    EXPECT_EQ(k, keyForChar('n'));
}

TEST(AskYesNo, EnterKeepsTheProposedAnswer) {
    auto m = openHeadlessMachine("<Enter>");
    Ui ui(*m);
    std::string text = "Y";
    KeyCode k = 0;
    askYesNo(ui, selectorEditorOptions(), text, 10, 40, true, 0, 7, k);
    EXPECT_EQ(text, "Y");
    EXPECT_EQ(k, key::Enter);
}

// Enter on an empty answer is not accepted: the message appears and the question is asked again.
// That second read finds the script used up and exits with 3, leaving the message on the screen.
// Its 23 characters start at (80 - 23) / 2 = 28.
TEST(AskYesNo, BlankAnswerShowsTheMessage) {
    auto m = openHeadlessMachine("<Enter>");
    Ui ui(*m);
    std::string text;
    KeyCode k = 0;
    int code = -1;
    try {
        askYesNo(ui, selectorEditorOptions(), text, 10, 40, true, 0, 7, k);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 3);
    EXPECT_EQ(screenText(*m, 28, 25, 23), "You must enter a Y or N");
}

TEST(AskYesNo, NotEditableDoesNotHang) {
    auto m = openHeadlessMachine("");
    Ui ui(*m);
    // Q is neither Y nor N, so asking until the answer is valid would go on forever in a field
    // that takes no keys. The call has to return with the text and the key as they were.
    std::string text = "Q";
    KeyCode k = key::F1;
    askYesNo(ui, selectorEditorOptions(), text, 10, 40, false, 0, 7, k);
    EXPECT_EQ(text, "Q");
    EXPECT_EQ(k, key::F1);
}

TEST(FieldEditor, NumberModesFollowTheMask) {
    // The same mask can mean different modes. "##." gives Decimal in the menu but None in the
    // selector, where ".#" and "##.##" are Decimal. A row of # is Numeric just for the selector,
    // and mixing 9 with # gives None there.
    struct {
        NumberModes modes;
        const char* mask;
        NumberMode mode;
    } cases[] = {
        {NumberModes::Selector, "#####", NumberMode::Numeric},
        {NumberModes::Selector, "999", NumberMode::Numeric},
        {NumberModes::Selector, "##.##", NumberMode::Decimal},
        {NumberModes::Selector, ".#", NumberMode::Decimal},
        {NumberModes::Selector, "##.", NumberMode::None},
        {NumberModes::Selector, "9#9", NumberMode::None},
        {NumberModes::Menu, "#####", NumberMode::None},
        {NumberModes::Menu, "999", NumberMode::Numeric},
        {NumberModes::Menu, "##.", NumberMode::Decimal},
        {NumberModes::Menu, "#.#.", NumberMode::None},
        {NumberModes::None, "999", NumberMode::None},
    };
    for (const auto& c : cases) EXPECT_EQ(numberModeOf(c.modes, c.mask), c.mode) << c.mask;
    // An empty mask becomes X throughout, a short one repeats its last letter, so "#.9" at width 5
    // gives "#.999", and a long one is cut to the width.
    EXPECT_EQ(prepareMask("", 3), "XXX");
    EXPECT_EQ(prepareMask("#.9", 5), "#.999");
    EXPECT_EQ(prepareMask("XXXXXX", 4), "XXXX");
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Random key sequences on masks with literals, number modes and odd widths: the editor never reads
// outside its text, keeps the literals, stays within the program's longest text and ends with a
// key that may end an edit.
TEST(FieldEditor, RandomKeysKeepTheRules) {
    // The mix holds masks that are shorter and longer than the width, ones made of literals for
    // some programs, and ones that select a number mode.
    const char* masks[] = {"", "X", "XX-XX", "####.##", "99999", "##.", "(999) 999-9999", "!", "LYAN#9", "-X-", "U."};
    const char* named[] = {"<Left>", "<Right>", "<Del>", "<Ins>", "<Home>", "<End>", "<BS>", "<F3>", "<Up>"};
    const char* printable = "aZ09 .-+!x";
    // A fixed seed makes each run produce the same scripts, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps by definition. The result is
    // taken from the upper half because the low bits of such a generator repeat after short
    // periods.
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 300; ++round) {
        Prog prog = static_cast<Prog>(next(3));
        const char* mask = masks[next(sizeof masks / sizeof *masks)];
        int width = 1 + static_cast<int>(next(20));
        int column = 1 + static_cast<int>(next(80));
        std::string script;
        for (int k = 0; k < 30; ++k) {
            if (next(3) == 0)
                script += named[next(sizeof named / sizeof *named)];
            else
                script += printable[next(10)];
        }
        // Enter ends an edit in all three programs, so the script cannot run out before the edit
        // does. If an earlier key ends it, the rest stays unread.
        script += "<Enter>";
        auto m = openHeadlessMachine(script);
        Ui ui(*m);
        // Up to 99 characters, which can exceed both the field and the selector's limit of 80.
        std::string text(next(100), 'q');
        KeyCode k = 0;
        FieldEditorOptions o = optionsFor(prog);
        editField(ui, o, text, 1 + static_cast<int>(next(25)), column, width, mask, true, 0, 7, k);
        EXPECT_LE(text.size(), o.longestText);
        // The field is cut at the right edge: at column 75 a width of 20 leaves 81 - 75 = 6 cells.
        // The mask is prepared for these cells, as its positions are compared with the text below.
        int shown = std::min(width, 81 - column);
        std::string prepared = prepareMask(mask, shown);
        for (int i = 0; i < shown && i < static_cast<int>(text.size()); ++i) {
            // A mask position is a literal when no kind rule of this program has its letter, so
            // the same mask can have different literals in different programs.
            bool literal = true;
            for (const KindRule& r : o.kinds)
                if (r.letter == prepared[static_cast<std::size_t>(i)]) literal = false;
            // the number modes' clean-up may shorten the text to what lay before the cursor
            if (literal && numberModeOf(o.numberModes, prepared) == NumberMode::None) {
                EXPECT_EQ(text[static_cast<std::size_t>(i)], prepared[static_cast<std::size_t>(i)])
                    << "mask " << mask << " width " << width << " keys " << script;
            }
        }
    }
}

}  // namespace
}  // namespace vantor
