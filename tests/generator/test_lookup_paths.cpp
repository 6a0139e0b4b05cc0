// The line processor's short ways: built-in names settled by their length and third byte before
// any search, and a line rebuilt after each token without copying the text in front of it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "generator/core/builtin_macros.h"
#include "generator/core/directives.h"
#include "generator/core/line_processing.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/user_macros.h"
#include "test_engine_fixture.h"

namespace vantor {
namespace {

using testing::EngineRun;

// Gives the code of the built-in whose name equals the argument byte for byte, or 0 if none does.
// Codes run from 1 to kBuiltinCount, so 0 is free to mean no match. Having no shortcut by length
// or byte, it serves as the yardstick for findBuiltin.
int linearBuiltin(std::string_view name) {
    for (int code = 1; code <= kBuiltinCount; ++code)
        if (builtinName(code) == name) return code;
    return 0;
}

TEST(LookupPaths, BuiltinSearchAgreesWithAScanOfAllNames) {
    // Besides near misses, the list holds names shorter than three bytes, which have no third byte
    // to look at, runs of one bracket character, and bytes above 127, which are negative where
    // char is signed.
    std::vector<std::string> names = {"", "{", "{{", "<<*", "*>>", "**>", "{{I}}", "{{NAME}}", "<<IF",
                                      "<<IF X>>", "{{TYPE }}", "{{List with}}", "{{LIST WITH}}",
                                      std::string(20, '{'), std::string(21, '<'), "{{\xff\xfe}}"};
    for (int code = 1; code <= kBuiltinCount; ++code) {
        const std::string name(builtinName(code));
        names.push_back(name);
        // One byte too many and one too few: a search that settles on a name by its third byte
        // must still compare the whole of it.
        names.push_back(name + "X");
        names.push_back(name.substr(0, name.size() - 1));
        // Changes one byte at a time, at each place, in two ways: an 'I' becomes 'i' and then 'J',
        // a '{' becomes '[' and then '|'. A byte the search forgets to compare would show as a
        // code where the scan gives 0.
        for (std::size_t i = 0; i < name.size(); ++i) {
            std::string changed = name;
            changed[i] = static_cast<char>(changed[i] ^ 0x20);  // case and neighbouring bytes
            names.push_back(changed);
            // Starts again from name[i], so that the two changes do not add up.
            changed[i] = static_cast<char>(name[i] + 1);
            names.push_back(changed);
        }
    }
    for (const std::string& n : names) EXPECT_EQ(findBuiltin(n), linearBuiltin(n)) << n;
    // Agreement alone would also hold if both searches gave 0, so the next check asks for a real
    // code.
    EXPECT_EQ(findBuiltin("{{SCRNAME}}"), linearBuiltin("{{SCRNAME}}"));
    EXPECT_NE(findBuiltin("{{SCRNAME}}"), 0);
}

// The token search the long way: the first "<<" and the first "{{" found one after the other.
bool referenceToken(const std::string& line, bool directivesOnly, std::size_t& start, std::size_t& end) {
    constexpr std::size_t npos = std::string::npos;
    // Positions count from one, so 0 is free to mean that there is no token. For "ab<<IF>>" the
    // opener is at index 2 and the closer at index 6, which gives start 3 and end 7: the first
    // byte of each.
    start = end = 0;
    const std::size_t dir = line.find("<<");
    const std::size_t mac = directivesOnly ? npos : line.find("{{");
    if (dir == npos && mac == npos) {
        // Without an opener only the end of a comment can matter. A line with none of the three
        // returns true as well, with start and end left at 0; false is kept for an opener that has
        // no closer.
        if (const std::size_t i = line.find("*>>"); i != npos) {
            start = i + 1;
            end = i + 2;
        }
        return true;
    }
    std::size_t macroAt = mac;
    // The opener that comes first in the line decides. With directivesOnly set, mac is npos, so a
    // line that gets this far always enters this branch.
    if (dir != npos && (mac == npos || dir < mac)) {
        // A comment opener is a token by itself and needs no ">>" on the line. The length test
        // comes first, so a line that ends in "<<" is not read past its end.
        if (dir + 2 < line.size() && line[dir + 2] == '*') {
            start = dir + 1;
            end = dir + 2;
            return true;
        }
        const std::size_t close = line.find(">>", dir + 2);
        // A macro inside a directive has to be replaced before the directive can be carried out.
        // In "<<IF {{A}}>>" the inner "{{" at index 5 comes before the ">>" at index 10, so the
        // token is {{A}}, with start 6 and end 9.
        const std::size_t inner = directivesOnly ? npos : line.find("{{", dir + 2);
        if (close == npos && inner == npos) return false;
        if (inner == npos || (close != npos && close < inner)) {
            start = dir + 1;
            end = close + 1;
            return true;
        }
        // Also reached when the directive has no ">>" yet but does have a macro behind it, whose
        // value may still bring the closer.
        macroAt = inner;
    }
    // macroAt is a real index here: the case without any opener has returned, and so has the
    // directive without an inner macro. Adding 2 to npos would wrap round.
    const std::size_t close = line.find("}}", macroAt + 2);
    if (close == npos) return false;
    start = macroAt + 1;
    end = close + 1;
    return true;
}

// The seed is fixed, so each run tries the same 40000 lines and a failure can be repeated.
TEST(LookupPaths, TokenSearchAgreesWithTheLongWay) {
    // Lines of the bytes that make up tokens, of every length around the sixteen-byte steps.
    const char alphabet[] = {'<', '{', '}', '>', '*', 'a', ' ', '<', '{', '\xAE'};
    unsigned seed = 12345;
    for (int k = 0; k < 40000; ++k) {
        // The unsigned product wraps, which is well defined. The low bits of such a generator
        // repeat after few steps, so the length and the bytes are taken from higher ones.
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = (seed >> 8) % 50;
        std::string line;
        for (std::size_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            // '<' and '{' stand twice in the alphabet, so openers turn up more often than closers
            // and unfinished tokens are common.
            line += alphabet[(seed >> 16) % sizeof alphabet];
        }
        for (bool directivesOnly : {false, true}) {
            // The starting values differ, so positions that findToken leaves unset do not pass for
            // the ones the reference writes.
            std::size_t s1 = 7, e1 = 7, s2 = 9, e2 = 9;
            const bool r1 = findToken(line, directivesOnly, s1, e1);
            const bool r2 = referenceToken(line, directivesOnly, s2, e2);
            ASSERT_EQ(r1, r2) << line << " " << directivesOnly;
            // After false the positions carry no meaning, so only the return values are compared.
            if (r1) {
                ASSERT_EQ(s1, s2) << line << " " << directivesOnly;
                ASSERT_EQ(e1, e2) << line << " " << directivesOnly;
            }
        }
    }
}

// Look-ups in tables of a few entries (names compared at once) and of more (keys first) find
// what a plain model of the tables holds, through any order of definitions and removals.
TEST(LookupPaths, MacroLookUpsAgreeWithAModel) {
    // Chosen to be confused easily: the same letters in another order (AB, BA), a difference in
    // the last letter only (NAME, NAMF), and a name of exactly 15 characters.
    const std::vector<std::string> pool = {"A", "B", "AB", "BA", "NAME", "NAMF", "I", "J", "K", "L", "M", "N",
                                           "ABCDEFGHIJKLMNO", "LONG1", "LONG2", "X1", "X2", "X3", "Y", "Z"};
    UserMacroTables t;
    clearUserMacros(t);
    // A name is in at most one of the two maps. Defining it as one kind erases it from the other,
    // and the tables are expected to do the same.
    std::map<std::string, std::string> strings;
    std::map<std::string, bool> booleans;
    unsigned seed = 7;
    for (int step = 0; step < 6000; ++step) {
        seed = seed * 1103515245u + 12345u;
        const std::string& name = pool[(seed >> 8) % pool.size()];
        // Two fifths of the steps define a string, and one fifth each defines a boolean, removes a
        // string or removes a boolean. Removals often meet a name that is not there.
        switch ((seed >> 20) % 5) {
        case 0:
        case 1:
            ASSERT_EQ(defineStringMacro(t, name, name + std::to_string(step)), MacroDefinition::Done);
            strings[name] = name + std::to_string(step);
            booleans.erase(name);
            break;
        case 2:
            ASSERT_EQ(defineBooleanMacro(t, name, step % 2 == 0), MacroDefinition::Done);
            booleans[name] = step % 2 == 0;
            strings.erase(name);
            break;
        // The map's erase returns 1 only if the name was present, so the removal must also report
        // false for a missing name.
        case 3: EXPECT_EQ(removeStringMacro(t, name), strings.erase(name) == 1) << name; break;
        default: EXPECT_EQ(removeBooleanMacro(t, name), booleans.erase(name) == 1) << name; break;
        }
        // Looks up the whole pool after each step, not just the name touched, so that an entry
        // damaged by its neighbour's removal is noticed at the step that did it.
        for (const std::string& n : pool) {
            const std::string* v = stringMacroValue(t, n);
            const auto s = strings.find(n);
            ASSERT_EQ(v != nullptr, s != strings.end()) << n << " at " << step;
            if (v) {
                ASSERT_EQ(*v, s->second);
            }
            ASSERT_EQ(findStringMacro(t, n).found != 0, v != nullptr) << n;
            bool b = false;
            const auto bm = booleans.find(n);
            ASSERT_EQ(booleanMacroValue(t, n, b), bm != booleans.end()) << n << " at " << step;
            if (bm != booleans.end()) {
                ASSERT_EQ(b, bm->second);
            }
        }
        // Only the first 15 characters of a name asked for take part.
        EXPECT_EQ(stringMacroValue(t, "ABCDEFGHIJKLMNOXYZ"), stringMacroValue(t, "ABCDEFGHIJKLMNO"));
        EXPECT_EQ(stringMacroValue(t, ""), nullptr);
    }
}

TEST(LookupPaths, InPlaceUpperCaseAgreesWithUpperCase) {
    // Every byte value at every place of an eight-byte word and of the bytes after the last word.
    for (std::size_t n = 0; n <= 19; ++n)
        for (int b = 0; b < 256; ++b)
            for (std::size_t at = 0; at < n; ++at) {
                // The filler is a lower-case letter, so the bytes around the odd one must change
                // as well, and a carry from one byte of a word into the next would show.
                std::string s(n, 'q');
                s[at] = static_cast<char>(b);
                // Taken before the call below, which overwrites s.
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
    // Each case gets a fresh run, so neither macros nor the comment state carry over.
    for (const Case& c : cases) {
        EngineRun e;
        setStringMacro(*e.run, "V", "val");
        setStringMacro(*e.run, "L", "<");
        e.run->out.inComment = c.inComment;
        e.run->currentLine = c.line;
        ASSERT_EQ(e.stopCode([&] { processLine(*e.run); }), -1) << c.line;
        EXPECT_EQ(e.run->currentLine, c.result) << c.line;
    }
    // The result "tail" above shows only that the directive left the line. This run checks that it
    // took effect: the line becomes "<<SET Q={{V}}>>", then "<<SET Q=val>>", and Q holds the value
    // and not the token.
    EngineRun e;
    setStringMacro(*e.run, "L", "<");
    setStringMacro(*e.run, "V", "val");
    e.run->currentLine = "<{{L}}SET Q={{V}}>>";
    processLine(*e.run);
    const std::string* q = stringMacroValue(e.run->userMacros, "Q");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(*q, "val");
}

// The short way gives what dispatching the token gives (value and line flags), and is taken for
// the plain names it is there for: user string macros and built-in macros written without blanks.
TEST(LookupPaths, PlainMacroValueAgreesWithDispatch) {
    struct Case {
        const char* token;
        bool inComment;
        bool shortWay;  // whether the short way must take it
    } cases[] = {
        {"{{I}}", false, true},         {"{{name}}", false, true},     {"{{NaMe}}", false, true},
        {"{{ABCDEFGHIJKLMNO}}", false, true},
        {"{{ABCDEFGHIJKLMNOP}}", false, false},  // cut to 15 by the long way only
        {"{{ NAME }}", false, false},   {"{{NAME\t}}", false, false},  {"{{I}}", true, false},
        {"{{SCRNAME}}", false, true},   {"{{scrTotal}}", false, true}, {"{{NULL}}", false, true},
        {"{{ SCRNAME }}", false, false}, {"{{SCRNAME}}", true, false},
        {"{{DELIMITERX}}", false, false}, {"{{SCRTEXT1}}", false, false},
        {"{{DELIMITER}}", false, false}, {"{{FLAG}}", false, false},    {"{{UNKNOWN}}", false, false},
        {"{{}}", false, false},         {"<<NAME>>", false, false},     {"{{TRUE?}}", false, true},
        {"<<NOFEED>>", false, false},
    };
    // Both runs are set up alike, so a difference between them can only come from the way the
    // token was handled.
    auto prepared = [](EngineRun& e, bool inComment) {
        setStringMacro(*e.run, "I", "1");
        setStringMacro(*e.run, "NAME", "Widget");
        setStringMacro(*e.run, "ABCDEFGHIJKLMNO", "long");
        // This name and the next have string values and still must be left to dispatch, so a null
        // for them is not due to a missing macro.
        setStringMacro(*e.run, "DELIMITERX", "dx");
        setStringMacro(*e.run, "SCRTEXT1", "st");
        setBooleanMacro(*e.run, "FLAG", true);
        e.run->out.inComment = inComment;
    };
    for (const Case& c : cases) {
        // Two separate runs, because dispatching may change flags, and those must not reach the
        // run that took the short way.
        EngineRun quickRun, slowRun;
        prepared(quickRun, c.inComment);
        prepared(slowRun, c.inComment);
        const std::string* quick = plainMacroValue(*quickRun.run, c.token);
        EXPECT_EQ(quick != nullptr, c.shortWay) << c.token;
        std::string token = c.token, rest = " after";
        // Dispatch puts the value into token through this place, which is why token is compared
        // with the quick answer afterwards.
        TokenPlace place{token, rest, 8, 0};
        ASSERT_EQ(slowRun.stopCode([&] { dispatchToken(*slowRun.run, place); }), -1) << c.token;
        // For a token the short way declines, it is enough that dispatch gets through it without a
        // stop.
        if (!quick) continue;
        EXPECT_EQ(token, *quick) << c.token;
        // The short way is given the token alone, so it can stand in for dispatch only where
        // dispatch leaves the rest of the line as it was.
        EXPECT_EQ(rest, " after") << c.token;
        EXPECT_EQ(quickRun.run->out.directiveFlag, slowRun.run->out.directiveFlag) << c.token;
        EXPECT_EQ(quickRun.run->out.lineEndFlag, slowRun.run->out.lineEndFlag) << c.token;
        EXPECT_EQ(quickRun.run->warningWritten, slowRun.run->warningWritten) << c.token;
    }
}

// The remembered answers follow every change of the tables' names: removals, definitions in
// other entries, values set again, the tables cleared, a comment, more tokens than are kept.
TEST(LookupPaths, RememberedMacroTokensFollowTheTables) {
    EngineRun e;
    GenRun& run = *e.run;
    const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};
    std::map<std::string, std::string> model;
    unsigned seed = 99;
    for (int step = 0; step < 3000; ++step) {
        seed = seed * 1103515245u + 12345u;
        const std::string& name = names[(seed >> 8) % names.size()];
        switch ((seed >> 20) % 8) {
        case 0: removeStringMacro(run.userMacros, name), model.erase(name); break;
        // The name turns from a string into a boolean, which the short way does not answer, so the
        // model drops it.
        case 1: setBooleanMacro(run, name, true), model.erase(name); break;
        case 2:
            if (step % 50 == 0) clearUserMacros(run.userMacros), model.clear();
            break;
        // Five steps in eight define a string, which keeps the tables well filled. The step number
        // in the value makes an answer remembered from an earlier definition differ from the
        // current one.
        default: setStringMacro(run, name, "v" + std::to_string(step)), model[name] = "v" + std::to_string(step); break;
        }
        // Set anew at each step, so a comment lasts for one step in 97 and the answers must be
        // back at the next.
        run.out.inComment = step % 97 == 0;
        // Only three names are asked for per step, so an answer may sit through several changes
        // before it is wanted again.
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            const std::string& asked = names[(seed >> 8) % names.size()];
            std::string lower = asked;
            // The names are single letters, so this lowers the whole name. Both spellings must
            // lead to the same entry, though they are different tokens.
            lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
            for (const std::string& token : {"{{" + asked + "}}", "{{" + lower + "}}"}) {
                const std::string* v = plainMacroValue(run, token);
                const auto m = model.find(asked);
                if (run.out.inComment || m == model.end()) {
                    ASSERT_EQ(v, nullptr) << token << " at " << step;
                } else {
                    ASSERT_NE(v, nullptr) << token << " at " << step;
                    ASSERT_EQ(*v, m->second) << token << " at " << step;
                }
            }
        }
    }
}

TEST(LookupPaths, TooLongALineCountsTheTextInFrontOfTheToken) {
    EngineRun e;
    setStringMacro(*e.run, "V", std::string(200, 'v'));
    // 60 bytes in front and the 200 of the value: over 255, although the value alone is not.
    e.run->currentLine = std::string(60, 'a') + "{{V}}";
    EXPECT_NE(e.stopCode([&] { processLine(*e.run); }), -1);
    // The text may still be waiting in the run or may already have been written, so both places
    // are searched.
    const std::string shown = e.run->pendingMessages + e.messages();
    EXPECT_NE(shown.find("  " + std::string(60, 'a') + std::string(200, 'v')), std::string::npos) << shown;
    EXPECT_NE(shown.find("exceed the limit of 255"), std::string::npos) << shown;
    EngineRun endless;
    // The value is its own token, so each replacement gives the same five bytes. The length limit
    // can never end this, and a separate stop has to.
    setStringMacro(*endless.run, "V", "{{V}}");
    endless.run->currentLine = "{{V}}";
    EXPECT_NE(endless.stopCode([&] { processLine(*endless.run); }), -1);
    const std::string told = endless.run->pendingMessages + endless.messages();
    EXPECT_NE(told.find("Macro expansion does not end"), std::string::npos) << told;
    EngineRun fits;
    setStringMacro(*fits.run, "V", std::string(200, 'v'));
    // 55 and 200 bytes make exactly 255, which is still allowed: the limit itself belongs to the
    // permitted lengths.
    fits.run->currentLine = std::string(55, 'a') + "{{V}}";
    ASSERT_EQ(fits.stopCode([&] { processLine(*fits.run); }), -1);
    EXPECT_EQ(fits.run->currentLine, std::string(55, 'a') + std::string(200, 'v'));
}

}  // namespace
}  // namespace vantor
