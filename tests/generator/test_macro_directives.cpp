/*
 * Passes directive arguments, each with its closing ">>", straight to the SET, arithmetic, clear
 * and GetColorText functions and checks what they leave behind. Results are read back from the
 * run's user macros, which the calls within a test share, so a later step often builds on the
 * macros an earlier one left. Errors come in two strengths: reported() looks for a message after
 * which the run goes on, while fatalOf() captures the text of one that stops the directive. The
 * GetColorText tests also need a screen file, which a derived fixture writes.
 */
#include <gtest/gtest.h>

#include "generator/core/macro_directives.h"
#include "test_builtins_fixture.h"

namespace vantor {
namespace {

using testing::RunFixture;

class MacroDirectivesTest : public RunFixture {
protected:
    std::string value(const std::string& name) {
        const std::string* v = macro(name);
        return v ? *v : "<none>";
    }
    bool boolean(const std::string& name, bool& v) { return booleanMacroValue(run.userMacros, name, v); }
};

TEST_F(MacroDirectivesTest, SetKeepsCaseAndMakesBooleansOfTrueAndFalse) {
    setDirective(run, " Name = Mixed Case Text >>");
    EXPECT_EQ(value("NAME"), "Mixed Case Text");
    // The name changes kind here: the string value must be gone, not merely hidden behind the
    // boolean.
    setDirective(run, " Name=true>>");
    EXPECT_EQ(value("NAME"), "<none>");
    bool v = false;
    EXPECT_TRUE(boolean("NAME", v));
    EXPECT_TRUE(v);
    setDirective(run, " Other X>>");  // the "=" is optional
    EXPECT_EQ(value("OTHER"), "X");
    setDirective(run, " Copy = OTHER>>");  // a bare macro name gives its value
    EXPECT_EQ(value("COPY"), "X");
    EXPECT_NE(fatalOf([&] { setDirective(run, " scrname = 1>>"); })
                  .find("  System variables cannot be redefined with a SET directive"),
              std::string::npos);
}

TEST_F(MacroDirectivesTest, ArithmeticOnWholeNumbers) {
    struct Case {
        int code;
        const char* operand;
        const char* result;
    } cases[] = {
        {kAddCode, "5", "12"}, {kSubCode, "10", "-3"}, {kMulCode, "3", "21"}, {kDivCode, "4", "2"},
        {kDivCode, "0", "0"},  {kModCode, "4", "3"},   {kModCode, "0", "0"},  {kDivCode, "-2", "-4"},
        {kAddCode, "ONE", "8"},  // a user macro as the operand
        {kModCode, "0.5", "0.5" /* the operand itself, stored rounded */},
    };
    defineStringMacro(run.userMacros, "ONE", "1");
    for (const Case& c : cases) {
        defineStringMacro(run.userMacros, "X", "7");
        arithmeticDirective(run, c.code, std::string(" X ") + c.operand + ">>");
        // "0.5" in the table marks the case whose stored result is that operand rounded up to 1.
        const std::string expect = std::string(c.result) == "0.5" ? "1" : c.result;
        EXPECT_EQ(value("X"), expect) << c.code << " " << c.operand;
    }
    EXPECT_FALSE(run.warningWritten);
}

// A missing target or operand only skips the statement, so X keeps its 7; text operands and
// numbers out of range are fatal.
TEST_F(MacroDirectivesTest, ArithmeticErrors) {
    arithmeticDirective(run, kAddCode, " Y 1>>");
    EXPECT_TRUE(reported("  Y not found. Statement ignored"));
    EXPECT_EQ(value("Y"), "<none>");
    defineStringMacro(run.userMacros, "X", "7");
    arithmeticDirective(run, kAddCode, " X NOSUCH>>");
    EXPECT_TRUE(reported("  NOSUCH not found. Statement ignored"));
    EXPECT_EQ(value("X"), "7");

    // All cases multiply. 7 * 5000 = 35000 fails as a result, while 40000 and 32768 are refused as
    // inputs, even with a factor of 1.
    struct Case {
        const char* start;
        const char* argument;
        const char* message;
    } cases[] = {
        {"7", " X 5000>>", "  Result is out of integer range"},
        {"ABC", " X 1>>", "  Cannot do arithmetic on string macros"},
        {"7", " X S>>", "  Cannot do arithmetic on string macros"},
        {"40000", " X 1>>", "  Value is out of integer range"},
        {"7", " X 32768>>", "  Value is out of integer range"},
    };
    defineStringMacro(run.userMacros, "S", "text");
    for (const Case& c : cases) {
        defineStringMacro(run.userMacros, "X", c.start);
        EXPECT_NE(fatalOf([&] { arithmeticDirective(run, kMulCode, c.argument); }).find(c.message),
                  std::string::npos)
            << c.argument;
    }
}

TEST_F(MacroDirectivesTest, ClearRemovesEitherKind) {
    defineStringMacro(run.userMacros, "S", "1");
    defineBooleanMacro(run.userMacros, "B", true);
    clearDirective(run, " s >>");
    clearDirective(run, " B>>");
    // Can stay unset, since the lookup must return false and nothing reads it afterwards.
    bool v;
    EXPECT_EQ(value("S"), "<none>");
    EXPECT_FALSE(boolean("B", v));
    EXPECT_FALSE(run.warningWritten);
    clearDirective(run, " gone>>");
    EXPECT_TRUE(reported(" cannot clear macro GONE"));
}

class GetColorTextTest : public MacroDirectivesTest {
protected:
    // Writes seven zero bytes, then 24 rows of 80 cells, each a character followed by its
    // attribute: 7 + 24 * 80 * 2 = 3847 bytes.
    void SetUp() override {
        MacroDirectivesTest::SetUp();
        run.gif.screenDir = dir;
        addScreen("CUST");
        // Row 1: columns 1..10 "First part" in 1Eh, 11..80 blanks (some NUL) in 07h; row 2: 'x' in 4Fh.
        std::string image(7, '\0');
        for (int row = 1; row <= 24; ++row)
            for (int col = 1; col <= 80; ++col) {
                char ch = ' ';
                char attr = 0x07;
                if (row == 1 && col <= 10) {
                    ch = "First part"[col - 1];
                    attr = 0x1E;
                } else if (row == 1 && col == 20) {
                    // Lies inside the blank run of columns 11 to 80, so a NUL must neither end a
                    // run nor reach the text.
                    ch = '\0';
                } else if (row == 2) {
                    ch = 'x';
                    attr = 0x4F;
                }
                image += ch;
                image += attr;
            }
        writeFile("CUST.SCR", image);
    }
};

// Each call returns one run and moves R and C to the start of the next, so the calls must stay in
// this order. Attribute 1Eh splits into foreground 14 and background 1.
TEST_F(GetColorTextTest, WalksTheRunsOfEqualColour) {
    getColorTextDirective(run, " R, C, F, B, T>>");  // the macros are made with 1
    EXPECT_EQ(value("T"), "First part");
    EXPECT_EQ(value("R"), "1");
    EXPECT_EQ(value("C"), "11");
    EXPECT_EQ(value("F"), "14");
    EXPECT_EQ(value("B"), "1");
    getColorTextDirective(run, " R C F B T>>");
    EXPECT_EQ(value("T"), std::string(70, ' '));  // the NUL reads as a blank
    EXPECT_EQ(value("R"), "2");
    EXPECT_EQ(value("C"), "1");
    // With this setting the colours come back as letters: 4Fh gives "W+" on "R" instead of
    // numbers.
    run.screens.compiled.header.language = 1;
    getColorTextDirective(run, " R C F B T>>");
    EXPECT_EQ(value("T"), std::string(80, 'x'));
    EXPECT_EQ(value("F"), "W+");
    EXPECT_EQ(value("B"), "R");
    EXPECT_EQ(value("R"), "3");
}

TEST_F(GetColorTextTest, ParametersAndPositions) {
    defineStringMacro(run.userMacros, "R", "abc");
    getColorTextDirective(run, " R C F B T>>");
    EXPECT_TRUE(reported("  abc non-numeric.  Overload with a 1"));
    EXPECT_EQ(value("T"), "First part");

    struct Case {
        const char* argument;
        const char* message;
    } cases[] = {
        {" R C F B>>", "  Not enough parameters for GetColorText"},
        {" R C F B T U>>", "  Too many parameters for GetColorText"},
        {" R C SCRNAME B T>>", "  Cannot use built in macros as parameters to GetColorText"},
        {" BIG C F B T>>", "  Parameters outside the screen"},
    };
    // One row past the 24 of the screen; C is still 11 from the first call, so the row alone is
    // out of bounds.
    defineStringMacro(run.userMacros, "BIG", "25");
    for (const Case& c : cases)
        EXPECT_NE(fatalOf([&] { getColorTextDirective(run, c.argument); }).find(c.message), std::string::npos)
            << c.argument;
}

// Uses the base fixture because the derived one adds a screen during set-up.
TEST_F(MacroDirectivesTest, GetColorTextNeedsScreens) {
    EXPECT_NE(fatalOf([&] { getColorTextDirective(run, " R C F B T>>"); }).find("  No screens defined in the system"),
              std::string::npos);
}

}  // namespace
}  // namespace vantor
