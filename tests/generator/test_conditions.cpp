#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/core/conditions.h"
#include "test_builtins_fixture.h"

namespace vantor {
namespace {

using testing::RunFixture;

class ConditionsTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        addScreen("CUST");
        addScreen("ORD");
        run.screens.table.entry[1].flags[sflag::Required - 1] = 1;
        run.screens.table.entry[2].flags[sflag::DispOnly - 1] = 1;
        run.screens.current.index = 1;
        addField(3, 4, [](FieldNode& f) { f.type = 'I'; });
        field = &addField(2, 5, [](FieldNode& f) {
            f.type = 'S';
            f.required = 'Y';
            f.validation = 3;
            f.listOrFile = "COLORS";
            f.user1 = "u";
        });
        defineStringMacro(run.userMacros, "X", "5");
        defineStringMacro(run.userMacros, "N", "NOTES");
        defineBooleanMacro(run.userMacros, "B", true);
    }
    FieldNode* field = nullptr;
};

TEST_F(ConditionsTest, ComparisonsNamesAndNegation) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {
        {"3<12", true},          // numbers
        {"A3<A12", false},       // texts compare byte by byte
        {"abc = ABC", true},     // upper-cased for the comparison
        {"ab<ABC", true},        // a prefix comes first
        {"b>A", true},
        {"[<a", false},          // '[' lies after 'A' once 'a' is upper-cased
        {"\x82>z", true},        // bytes above 7Fh stay as they are, after every letter
        {"X>>=5", true},         // the first ">>" goes wherever it stands
        {"X>4", true},           // a user string macro's value
        {"X=5>>", true},         // the directive's closing delimiter goes
        {"2>=3", false},         // ">=" acts as ">" with the "=" in the left operand
        {"REQUIRED?", true},
        {"NOT REQUIRED?", false},
        {"NOTREQUIRED?", false},  // NOT at the start still negates
        {"N=NOTES", true},        // NOT inside a word is text
        {"N=NOTHING", false},
        {"ANNOTATE=ANNOTATE", true},
        {"X = 5 NOT", false},     // NOT as a word of its own
        {"STRING?", true},
        {"NUMBER?", false},
        {"LISTCHECK?", true},
        {"VALIDATE?", true},
        {"USER1?", true},
        {"USER2?", false},
        {"REQUIRED?.FLD", true},
        {"REQUIRED?.SCR", true},   // screen 1's summary
        {"DISPONLY?.SCR", false},
        {"DISPONLY?.SYS", true},   // any screen's summary
        {"TRUE", true},
        {"FALSE", false},
        {"TRUE?", true},
        {"FALSE?", false},
        {"B", true},
        {"NOT B", false},
        {"B=TRUE", true},          // a user boolean as an operand is TRUE or FALSE
        {"b=TRUE", false},         // (names are looked up as written)
        {"NOSUCH=nosuch", true},   // any other name stands for itself
        {"TRUE?=TRUE", true},      // flags as operands become TRUE / FALSE
        {"TRUE?.FLD", true},       // a loop without WITH
        {"FALSE?.SCR", false},
        {"COL=5", true},           // built-in values, the shortest names among them
        {"LIN<COL", true},
        {"TYPE=S", true},
        {"TYPE = i", false},
        {"CO=CO", true},           // too short for a built-in name: stands for itself
    };
    for (const Case& c : cases) EXPECT_EQ(evaluateCondition(run, c.text), c.value) << c.text;
    EXPECT_FALSE(run.warningWritten);
}

TEST_F(ConditionsTest, AnUnknownNameIsAWarningAndFalse) {
    EXPECT_FALSE(evaluateCondition(run, "NOSUCHNAME"));
    EXPECT_TRUE(reported("  Variable not found"));
    EXPECT_TRUE(run.warningWritten);
}

TEST_F(ConditionsTest, MalformedConditionsNeverFail) {
    // Texts without a proper operand on one side compare what there is; none stops the run.
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"=", true}, {"<", false}, {">>", false}, {"NOT", true}, {"NOT NOT", true},
                 {"X=", false}, {"=5", false}, {"<<>>", true}, {"{{", false}};
    for (const Case& c : cases) EXPECT_EQ(evaluateCondition(run, c.text), c.value) << c.text;
    EXPECT_FALSE(evaluateCondition(run, std::string(255, '?')));
}

TEST_F(ConditionsTest, WithoutAFieldOnlyYesAnswers) {
    run.fieldCursor = kNoNode;
    run.yesAnswer = true;
    EXPECT_FALSE(evaluateCondition(run, "STRING?"));
    EXPECT_FALSE(evaluateCondition(run, "REQUIRED?"));
    EXPECT_TRUE(evaluateCondition(run, "YES?"));
    EXPECT_TRUE(evaluateCondition(run, "YES?.SYS"));
    run.yesAnswer = false;
    EXPECT_FALSE(evaluateCondition(run, "YES?"));
}

TEST_F(ConditionsTest, FlagLookUpAgreesWithAScan) {
    auto scan = [](std::string_view name) {
        name = name.substr(0, 15);
        for (int n = 1; n <= kFlagCount; ++n)
            if (flagName(n) == name) return n;
        return 0;
    };
    std::vector<std::string> names = {"", "?", "??", "REQUIRED", "required?", "TRUE?", "FALSE?", "YES", "ES?"};
    for (int n = 1; n <= kFlagCount; ++n) {
        const std::string flag(flagName(n));
        EXPECT_EQ(findFlagName(flag), n) << flag;
        names.push_back(flag + "XXXXXXXXXXXXXXX");  // only the first 15 characters count
        for (std::size_t i = 0; i < flag.size(); ++i) {
            for (char c : {'A', 'Z', 'e', '?', ' ', '.', '\xa0'}) {
                std::string changed = flag;
                changed[i] = c;
                names.push_back(changed);
            }
            std::string dropped = flag;
            dropped.erase(i, 1);
            names.push_back(dropped);
            names.push_back(flag.substr(0, i) + flag[i] + flag.substr(i));
        }
    }
    for (const std::string& name : names) EXPECT_EQ(findFlagName(name), scan(name)) << name;
    std::string name = "INTEGER?";
    EXPECT_TRUE(testFlagName(run, name));
    EXPECT_EQ(name, "FALSE");
    name = "false?";
    EXPECT_FALSE(testFlagName(run, name));
    EXPECT_EQ(name, "false");
}

}  // namespace
}  // namespace vantor
