/*
 * Tests the built-in macros at two levels. The table tests call the name look-up and the number
 * and colour helpers directly, with no generator run behind them. The others put state straight
 * into the fixture's in-memory run (field cursor, paths, loop records, header language), then
 * expand a macro by name and compare the text. Each test gets a fresh run, so several of them
 * change state step by step and rely on the order within their own body.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "generator/core/builtin_macros.h"
#include "test_builtins_fixture.h"

namespace vantor {
namespace {

using testing::RunFixture;

class BuiltinsTest : public RunFixture {
protected:
    // Looks the name up first and expands by its code. A name that is not in the table is reported
    // by the EXPECT, which does not leave the function, so expansion still follows with code 0.
    std::string value(const char* name) {
        const int code = findBuiltin(name);
        EXPECT_NE(code, 0) << name;
        return expandBuiltin(run, code, name);
    }
};

TEST(BuiltinTable, EveryNameIsFoundWithItsCode) {
    // Codes start at 1 because findBuiltin keeps 0 for a name it does not know.
    for (int code = 1; code <= kBuiltinCount; ++code) EXPECT_EQ(findBuiltin(builtinName(code)), code);
    EXPECT_EQ(findBuiltin("{{SCRNAME}}"), 46);
    EXPECT_EQ(findBuiltin("{{List with}}"), kListWithCode);
    EXPECT_EQ(findBuiltin("<<STOP>>"), kStopCode);
    // Matching is exact: a change of case or a missing closing brace finds nothing.
    EXPECT_EQ(findBuiltin("{{scrname}}"), 0);
    EXPECT_EQ(findBuiltin("{{SCRNAME"), 0);
    EXPECT_EQ(findBuiltin(""), 0);
    EXPECT_TRUE(isFixedTokenDirective(findBuiltin("<<ENDFOR>>")));
    EXPECT_TRUE(isFixedTokenDirective(findBuiltin("<<LIST>>")));
    EXPECT_FALSE(isFixedTokenDirective(findBuiltin("{{TPLPATH}}")));
}

// The look-up agrees with a scan of the whole table on names one slip away from a built-in name:
// a byte changed, dropped, doubled or added, the two ends swapped, the case changed.
TEST(BuiltinTable, LookUpAgreesWithAScanOnNearMisses) {
    // The plain reference: the first code whose name equals the text exactly, or 0, the same
    // contract as findBuiltin.
    auto scan = [](std::string_view name) {
        for (int code = 1; code <= kBuiltinCount; ++code)
            if (builtinName(code) == name) return code;
        return 0;
    };
    std::vector<std::string> names;
    for (int code = 1; code <= kBuiltinCount; ++code) {
        const std::string name(builtinName(code));
        names.push_back(name);
        for (std::size_t i = 0; i < name.size(); ++i) {
            // The last three are bytes a fast look-up can trip over: two are negative where char
            // is signed, and the zero byte stays inside the string without shortening it.
            for (char c : {'A', 'Z', 'a', '?', ' ', '{', '<', '>', '}', '\x80', '\xff', '\0'}) {
                std::string changed = name;
                changed[i] = c;
                names.push_back(changed);
            }
            std::string dropped = name, doubled = name;
            dropped.erase(i, 1);
            doubled.insert(i, 1, name[i]);
            names.push_back(dropped);
            names.push_back(doubled);
        }
        names.push_back(name + "}");
        names.push_back(" " + name);
        std::string lower = name;
        // The lambda takes unsigned char because std::tolower is undefined for negative char
        // values.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        names.push_back(lower);
        // For example, {{TYPE}} becomes }{TYPE}{, with the same length and the same letters.
        std::string swapped = name;
        std::swap(swapped.front(), swapped.back());
        names.push_back(swapped);
    }
    for (const char* odd : {"", "<", "<<", "{{}}", "<<>>", "{{ TYPE}}", "{{TYPE }}", "{{LIST WITH}}",
                            "{{OUTEXTNAMEOUTEXTNA}}", "{{OUTEXTNAMEOUTEXTNAM}}"})
        names.push_back(odd);
    int builtins = 0;
    for (const std::string& n : names) {
        EXPECT_EQ(findBuiltin(n), scan(n)) << n;
        // A changed name can be a built-in name again, as when 'A' is written where an 'A' already
        // stood, so this count may exceed the size of the table and is checked only as a lower
        // bound.
        builtins += scan(n) != 0;
    }
    EXPECT_GE(builtins, kBuiltinCount);  // the table's own names were among them
}

TEST(BuiltinTable, NumbersAndColours) {
    struct Case {
        const char* text;
        bool ok;
        double v;
    } cases[] = {{"12", true, 12}, {" -3.5 ", true, -3.5}, {"+4", true, 4}, {"1e2", true, 100}, {"", false, 0},
                 {"A3", false, 0}, {"3A", false, 0}, {"-", false, 0}, {".5", true, 0.5}, {"1e", false, 0}};
    for (const Case& c : cases) {
        // The value is compared only after a successful parse; what a failed one leaves in v is
        // not laid down here.
        double v = -99;
        EXPECT_EQ(parseReal(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << c.text;
        }
    }
    // Halves go away from zero, so 1.5 gives 2 and -1.5 gives -2. A negative value that rounds to
    // zero loses its sign.
    EXPECT_EQ(formatWhole(1.5), "2");
    EXPECT_EQ(formatWhole(-1.5), "-2");
    EXPECT_EQ(formatWhole(-0.2), "0");
    EXPECT_EQ(formatWhole(2.5), "3");  // not to the even neighbour
    // 0.125 is exact in binary, so this is a true half. In the next check 1e300 has 301 digits,
    // and the minus sign makes 302.
    EXPECT_EQ(formatFixed(0.125, 2), "0.13");
    EXPECT_EQ(formatFixed(-1e300, 0).size(), 302u);  // huge values are written, not cut
    EXPECT_EQ(formatFixed(2.5, 2), "2.50");
    // The flag selects the foreground form: 14 is marked with + there, while 9 as a background is
    // marked with *.
    EXPECT_EQ(colourName(14, true), "GR+");
    EXPECT_EQ(colourName(9, false), "B*");
    EXPECT_EQ(colourName(7, true), "W");
    EXPECT_EQ(colourName(0, false), "N");
}

TEST_F(BuiltinsTest, FieldValues) {
    addScreen("CUST");
    addField(2, 3, [](FieldNode& f) {
        f.type = 'R';
        f.decimals = 2;
        f.length = 9;
        f.validation = 2;
        // With two decimals the low bound is written as 1.50. The high bound below is no number
        // and comes out as 0.00, not as its text.
        f.lowBound = "1.5";
        f.highBound = "abc";
        f.foreground = 14;
        f.background = 9;
        f.formula = "A+B";
        f.user2 = "two";
    });
    // The offsets are subtracted from the field's position: row 2 - (1 - 5) = 6 and column 3 - (1
    // - 10) = 12.
    run.rowOffset = 1 - 5;  // UPPERLEFT 5, 10
    run.colOffset = 1 - 10;
    run.currentField = 1;
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"{{LIN}}", "6"},        {"{{COL}}", "12"},         {"{{TYPE}}", "R"},      {"{{DECIMALS}}", "2"},
        {"{{LENGTH}}", "9"},     {"{{LOWRANGE}}", "1.50"},  {"{{HIGHRANGE}}", "0.00"},
        {"{{FLDFGR}}", "14"},    {"{{FLDBGR}}", "9"},       {"{{FORMULA}}", "A+B"}, {"{{USER2}}", "two"},
        {"{{LISTNAME}}", ""},    {"{{FLDNUM}}", "1"},       {"{{NULL}}", ""},       {"{{TRUE?}}", "TRUE"},
        {"{{FALSE?}}", "FALSE"}, {"{{SCRNUM}}", "1"},       {"{{SCRNAME}}", "CUST"}, {"{{SCRTOTAL}}", "1"},
        {"{{COUNT}}", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.name), c.value) << c.name;
    // The language decides how colours are written: the table above expects the plain numbers 14
    // and 9, language 1 the colour names.
    run.screens.compiled.header.language = 1;
    EXPECT_EQ(value("{{FLDFGR}}"), "GR+");
    EXPECT_EQ(value("{{FLDBGR}}"), "B*");
}

TEST_F(BuiltinsTest, ABlankFieldWithoutACurrentOne) {
    // With no field under the cursor the macros describe a blank one: type S, empty texts and zero
    // numbers. The low bound is "0", without decimals.
    run.fieldCursor = kNoNode;
    EXPECT_EQ(value("{{TYPE}}"), "S");
    EXPECT_EQ(value("{{FLDNAME}}"), "");
    EXPECT_EQ(value("{{PICTURE}}"), "");
    EXPECT_EQ(value("{{LOWRANGE}}"), "0");
    EXPECT_EQ(value("{{LENGTH}}"), "0");
    EXPECT_EQ(value("{{SCRNAME}}"), "");
}

TEST_F(BuiltinsTest, PathsAndNames) {
    run.templatePath = "C:\\TPL\\MAIN.TPL";
    run.outputPath = "/home/ann/out/DEMO.PRG";
    run.gif.screenDir = "C:\\SCR\\";
    EXPECT_EQ(value("{{TPLPATH}}"), "C:\\TPL\\");
    EXPECT_EQ(value("{{TPLNAME}}"), "MAIN.TPL");
    EXPECT_EQ(value("{{OUTNAME}}"), "DEMO.PRG");
    EXPECT_EQ(value("{{OUTFNAME}}"), "DEMO");
    EXPECT_EQ(value("{{OUTEXTNAME}}"), "PRG");
    EXPECT_EQ(value("{{OUTPATH}}"), "/home/ann/out/");
    // With neither separator nor dot, the whole text is the file name, and extension and path are
    // empty.
    run.outputPath = "DEMO";
    EXPECT_EQ(value("{{OUTFNAME}}"), "DEMO");
    EXPECT_EQ(value("{{OUTEXTNAME}}"), "");
    EXPECT_EQ(value("{{OUTPATH}}"), "");
    run.templatePath = "\\MAIN.TPL";  // the only separator is the first character
    EXPECT_EQ(value("{{TPLNAME}}"), "\\MAIN.TPL");
    // Restored because the value just tested has no directory part to show the doubling that
    // language 5 brings: each backslash in a path is written twice.
    run.templatePath = "C:\\TPL\\MAIN.TPL";
    run.screens.compiled.header.language = 5;
    EXPECT_EQ(value("{{TPLPATH}}"), "C:\\\\TPL\\\\");
    EXPECT_EQ(value("{{SCRPATH}}"), "C:\\\\SCR\\\\");
}

TEST_F(BuiltinsTest, CountIsThePassOfTheInnermostLoop) {
    // The innermost loop is records[depth - 1], here index 1. While its kind is blank it is passed
    // over and the count comes from index 0; once it is 'R', its own pass is used.
    run.loops.depth = 2;
    run.loops.records[0].kind = 'S';
    run.loops.records[0].pass = 3;
    run.loops.records[1].kind = ' ';  // a placeholder pushed while skipping
    EXPECT_EQ(value("{{COUNT}}"), "3");
    run.loops.records[1].kind = 'R';
    run.loops.records[1].pass = 300;  // past 255
    EXPECT_EQ(value("{{COUNT}}"), "300");
}

TEST_F(BuiltinsTest, DateAndTime) {
    // The variable stands in for the clock. It belongs to the whole process, so it is removed
    // again at the end, or later tests would see this time too.
    setenv("VANTOR_NOW", "1994-03-07 09:05:03", 1);
    EXPECT_EQ(value("{{SYSDATE}}"), "Mon 03-07-1994");
    EXPECT_EQ(value("{{SYSTIME}}"), "09:05:03");
    unsetenv("VANTOR_NOW");
}

TEST_F(BuiltinsTest, ListWithoutAListFileWarns) {
    addField(1, 1, [](FieldNode& f) {
        f.validation = 3;
        f.listOrFile = "COLORS";
    });
    EXPECT_EQ(value("{{LISTNAME}}"), "COLORS");
    // The code is passed directly because the text carries a comma and so is not the table's name.
    // A list that cannot be opened gives empty text and a message, and the run goes on.
    EXPECT_EQ(expandBuiltin(run, kListWithCode, "{{LIST WITH ,}}"), "");
    EXPECT_TRUE(reported("  Were not able to open List COLORS"));
}

TEST_F(BuiltinsTest, EveryCodeHasAValueWithoutScreensFieldsOrRecords) {
    // No compiled screen file, a field whose record is not there, a cursor that points nowhere:
    // every macro still gives a value of at most 255 characters.
    for (std::int16_t cursor : {kNoNode, std::int16_t(-1), std::int16_t(500)}) {
        run.fieldCursor = cursor;
        run.screens.current.index = 7;  // a screen number the table does not have
        for (int code = 1; code <= kBuiltinCount; ++code) {
            // Expanding this one throws ProgramExit, which would end the loop; the last test
            // covers it.
            if (code == kStopCode) continue;
            EXPECT_LE(expandBuiltin(run, code, builtinName(code)).size(), 255u) << code;
        }
    }
    addScreen("S");
    // This also moves the cursor from the loop's last bad value to a real field. The field still
    // has no compiled record, hence the empty name and database number.
    addField(24, 80, [](FieldNode& f) { f.length = 200; });
    EXPECT_EQ(value("{{FLDNAME}}"), "");
    EXPECT_EQ(value("{{DBFNUM}}"), "");
    EXPECT_LE(value("{{PICTURE}}").size(), 200u);
}

TEST_F(BuiltinsTest, StopEndsTheRunAsAUserStop) {
    // fatalOf fails the test if the run goes on; the flag then tells a stop asked for by the
    // template from an error.
    fatalOf([&] { value("<<STOP>>"); });
    EXPECT_TRUE(run.userStop);
}

}  // namespace
}  // namespace vantor
