/*
 * Defines, looks up and removes user macros in a string table and a boolean table that share one
 * set of names. A definition upper-cases its name and drops the same name from the other table,
 * while a look-up takes the name as given. Refused definitions come back as a MacroDefinition,
 * which definitionMessage turns into the text for the user.
 */
#include <gtest/gtest.h>

#include <string>

#include "generator/flow/user_macros.h"

namespace vantor {
namespace {

struct UserMacroTablesTest : ::testing::Test {
    // The slot numbers expected below count from 1 and hold only when a test starts from empty
    // tables.
    void SetUp() override { clearUserMacros(t); }
    UserMacroTables t;
};

TEST_F(UserMacroTablesTest, NamesAreStoredUpperCasedAndFoundExactly) {
    EXPECT_EQ(defineStringMacro(t, "abc", "Value"), MacroDefinition::Done);
    // An assertion that ends the test here, because the next line dereferences the pointer.
    ASSERT_NE(stringMacroValue(t, "ABC"), nullptr);
    EXPECT_EQ(*stringMacroValue(t, "ABC"), "Value");
    EXPECT_EQ(stringMacroValue(t, "abc"), nullptr);  // look-ups do not upper-case
    // Only the first 15 characters of the name asked for take part.
    EXPECT_EQ(defineStringMacro(t, "ABCDEFGHIJKLMNO", "15"), MacroDefinition::Done);
    // Slot 2, since ABC took slot 1. The look-up cuts a long name, whereas a definition with 16
    // characters is refused.
    EXPECT_EQ(findStringMacro(t, "ABCDEFGHIJKLMNOXYZ").found, 2);
}

TEST_F(UserMacroTablesTest, AMacroLivesInOneTableOnly) {
    defineStringMacro(t, "X", "1");
    EXPECT_EQ(defineBooleanMacro(t, "x", true), MacroDefinition::Done);
    EXPECT_EQ(stringMacroValue(t, "X"), nullptr);
    // Starts as false so that the check for true proves the look-up wrote the value.
    bool v = false;
    EXPECT_TRUE(booleanMacroValue(t, "X", v));
    EXPECT_TRUE(v);
    defineStringMacro(t, "X", "again");
    EXPECT_FALSE(booleanMacroValue(t, "X", v));
    EXPECT_EQ(*stringMacroValue(t, "X"), "again");
}

TEST_F(UserMacroTablesTest, LimitsAndTheirMessages) {
    struct Case {
        const char* name;
        MacroDefinition result;
        const char* message;
    } cases[] = {
        {"ABCDEFGHIJKLMNO", MacroDefinition::Done, ""},
        {"ABCDEFGHIJKLMNOP", MacroDefinition::NameTooLong, "  ABCDEFGHIJKLMNOP is longer then 15 characters"},
        {"DISPONLY?", MacroDefinition::Reserved, "  DISPONLY? cannot be redifined"},
        {"INITIAL?", MacroDefinition::Reserved, "  INITIAL? cannot be redifined"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defineStringMacro(t, c.name, "v"), c.result) << c.name;
        EXPECT_EQ(definitionMessage(c.result, c.name, false), c.message) << c.name;
    }
    EXPECT_EQ(findStringMacro(t, "DISPONLY?").found, 0);
    // Reserved names are matched with their braces, so the bare name gives 0, meaning not
    // reserved.
    EXPECT_NE(findReservedName("{{SCRNAME}}"), 0);
    EXPECT_EQ(findReservedName("SCRNAME"), 0);
}

TEST_F(UserMacroTablesTest, FullTablesRefuseNewNamesButNotRedefinitions) {
    for (int i = 0; i < kStringMacros; ++i)
        ASSERT_EQ(defineStringMacro(t, "S" + std::to_string(i), "v"), MacroDefinition::Done);
    EXPECT_EQ(defineStringMacro(t, "ONEMORE", "v"), MacroDefinition::TableFull);
    EXPECT_EQ(definitionMessage(MacroDefinition::TableFull, "ONEMORE", false),
              "  No more room for user defined macros");
    // S5 already has a slot, so its value is replaced without needing a free one.
    EXPECT_EQ(defineStringMacro(t, "S5", "new"), MacroDefinition::Done);
    EXPECT_EQ(*stringMacroValue(t, "S5"), "new");

    // The string table is still full here; the boolean table has room of its own.
    for (int i = 0; i < kBooleanMacros; ++i)
        ASSERT_EQ(defineBooleanMacro(t, "B" + std::to_string(i), true), MacroDefinition::Done);
    EXPECT_EQ(defineBooleanMacro(t, "ONEMORE", true), MacroDefinition::TableFull);
    EXPECT_EQ(definitionMessage(MacroDefinition::TableFull, "ONEMORE", true),
              "  No more room for user boolean macros");
}

TEST_F(UserMacroTablesTest, AFreedEntryIsTakenByTheNextNewMacro) {
    for (const char* n : {"A", "B", "C", "D"}) defineStringMacro(t, n, n);
    EXPECT_TRUE(removeStringMacro(t, "C"));
    EXPECT_FALSE(removeStringMacro(t, "C"));
    // Removing C leaves a hole at 3 and D stays at 4, so the search must go on past the hole. It
    // reports the hole as free, and E then lands there.
    EXPECT_EQ(findStringMacro(t, "D").found, 4);
    EXPECT_EQ(findStringMacro(t, "D").free, 3);
    defineStringMacro(t, "E", "e");
    EXPECT_EQ(findStringMacro(t, "E").found, 3);
    EXPECT_EQ(notDefinedMessage("Q"), "  USER MACRO \"Q\" is not defined");
    // A value keeps at most 255 characters.
    defineStringMacro(t, "LONG", std::string(300, 'v'));
    EXPECT_EQ(stringMacroValue(t, "LONG")->size(), 255u);
}

}  // namespace
}  // namespace vantor
