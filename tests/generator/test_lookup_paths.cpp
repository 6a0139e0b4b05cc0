// The line processor's short ways: built-in names settled by their length and third byte before
// any search, and a line rebuilt after each token without copying the text in front of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/core/builtin_macros.h"
#include "generator/core/line_processing.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/user_macros.h"
#include "test_engine_fixture.h"

namespace vantor {
namespace {

using testing::EngineRun;

int linearBuiltin(std::string_view name) {
    for (int code = 1; code <= kBuiltinCount; ++code)
        if (builtinName(code) == name) return code;
    return 0;
}

TEST(LookupPaths, BuiltinSearchAgreesWithAScanOfAllNames) {
    std::vector<std::string> names = {"", "{", "{{", "<<*", "*>>", "**>", "{{I}}", "{{NAME}}", "<<IF",
                                      "<<IF X>>", "{{TYPE }}", "{{List with}}", "{{LIST WITH}}",
                                      std::string(20, '{'), std::string(21, '<'), "{{\xff\xfe}}"};
    for (int code = 1; code <= kBuiltinCount; ++code) {
        const std::string name(builtinName(code));
        names.push_back(name);
        names.push_back(name + "X");
        names.push_back(name.substr(0, name.size() - 1));
        for (std::size_t i = 0; i < name.size(); ++i) {
            std::string changed = name;
            changed[i] = static_cast<char>(changed[i] ^ 0x20);  // case and neighbouring bytes
            names.push_back(changed);
            changed[i] = static_cast<char>(name[i] + 1);
            names.push_back(changed);
        }
    }
    for (const std::string& n : names) EXPECT_EQ(findBuiltin(n), linearBuiltin(n)) << n;
    EXPECT_EQ(findBuiltin("{{SCRNAME}}"), linearBuiltin("{{SCRNAME}}"));
    EXPECT_NE(findBuiltin("{{SCRNAME}}"), 0);
}

TEST(LookupPaths, InPlaceUpperCaseAgreesWithUpperCase) {
    // Every byte value at every place of an eight-byte word and of the bytes after the last word.
    for (std::size_t n = 0; n <= 19; ++n)
        for (int b = 0; b < 256; ++b)
            for (std::size_t at = 0; at < n; ++at) {
                std::string s(n, 'q');
                s[at] = static_cast<char>(b);
                std::string expected = upperCase(s);
                upperCaseInPlace(s);
                ASSERT_EQ(s, expected) << n << " " << b << " " << at;
            }
}

TEST(LookupPaths, LineIsRebuiltAroundEachToken) {
    struct Case {
        const char* line;
        bool inComment;
        const char* result;
    } cases[] = {
        {"ab {{V}} cd {{V}}!", false, "ab val cd val!"},
        // A value that completes a directive with the text in front of it: the line is searched
        // again from its start.
        {"<{{L}}SET Q={{V}}>>tail", false, "tail"},
        {"skipped {{V}} *>>after", true, "after"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EngineRun e;
        setStringMacro(*e.run, "V", "val");
        setStringMacro(*e.run, "L", "<");
        e.run->out.inComment = c.inComment;
        e.run->currentLine = c.line;
        ASSERT_EQ(e.stopCode([&] { processLine(*e.run); }), -1) << c.line;
        EXPECT_EQ(e.run->currentLine, c.result) << c.line;
    }
    EngineRun e;
    setStringMacro(*e.run, "L", "<");
    setStringMacro(*e.run, "V", "val");
    e.run->currentLine = "<{{L}}SET Q={{V}}>>";
    processLine(*e.run);
    const std::string* q = stringMacroValue(e.run->userMacros, "Q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(*q, "val");
}

TEST(LookupPaths, TooLongALineCountsTheTextInFrontOfTheToken) {
    EngineRun e;
    setStringMacro(*e.run, "V", std::string(200, 'v'));
    // 60 bytes in front and the 200 of the value: over 255, although the value alone is not.
    e.run->currentLine = std::string(60, 'a') + "{{V}}";
    EXPECT_NE(e.stopCode([&] { processLine(*e.run); }), -1);
    EngineRun fits;
    setStringMacro(*fits.run, "V", std::string(200, 'v'));
    fits.run->currentLine = std::string(55, 'a') + "{{V}}";
    ASSERT_EQ(fits.stopCode([&] { processLine(*fits.run); }), -1);
    EXPECT_EQ(fits.run->currentLine, std::string(55, 'a') + std::string(200, 'v'));
}

}  // namespace
}  // namespace vantor
