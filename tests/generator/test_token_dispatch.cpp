// A built-in macro written as a plain name is answered from the remembered token analysis; the
// same name with blanks inside its delimiters takes the whole analysis. Both must give the same
// value and the same output flags, and the remembered answers must hold when tokens share places.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "generator/core/builtin_macros.h"
#include "generator/core/directives.h"
#include "generator/core/gen_run.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/user_macros.h"
#include "test_builtins_fixture.h"

namespace vantor {
namespace {

using testing::RunFixture;

class TokenDispatch : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        addScreen("CUST");
        run.screens.current.index = 1;
        run.screens.current.name = "CUST";
        run.screens.current.fieldTotal = 2;
        addField(3, 4, [](FieldNode& f) {
            f.type = 'R';
            f.length = 9;
            f.decimals = 2;
            f.validation = 2;
            f.lowBound = "1.5";
            f.highBound = "99";
            f.formula = "A+B";
            f.user2 = "second";
        });
        run.currentField = 1;
        setStringMacro(run, "PLAIN", "plain value");
    }

    struct Result {
        std::string token, rest;
        bool directiveFlag = false, lineEndFlag = false;
        int stop = -1;
    };
    Result dispatch(const std::string& written) {
        Result r;
        r.token = written;
        r.rest = " after";
        run.out.directiveFlag = run.out.lineEndFlag = false;
        TokenPlace place{r.token, r.rest, 8, 0};
        try {
            dispatchToken(run, place);
        } catch (const ProgramExit& e) {
            r.stop = e.code;
        }
        r.directiveFlag = run.out.directiveFlag;
        r.lineEndFlag = run.out.lineEndFlag;
        return r;
    }
    void expectSame(const std::string& quick, const std::string& slow) {
        const Result a = dispatch(quick), b = dispatch(slow);
        EXPECT_EQ(a.token, b.token) << quick;
        EXPECT_EQ(a.rest, b.rest) << quick;
        EXPECT_EQ(a.directiveFlag, b.directiveFlag) << quick;
        EXPECT_EQ(a.lineEndFlag, b.lineEndFlag) << quick;
        EXPECT_EQ(a.stop, b.stop) << quick;
    }
};

TEST_F(TokenDispatch, BuiltinNamesGiveWhatTheWholeAnalysisGives) {
    int quick = 0;
    for (int code = 1; code <= kBuiltinCount; ++code) {
        const std::string name(builtinName(code));
        // (The clock's two macros could see the second change between the two calls.)
        if (!name.starts_with("{{") || name == "{{SYSTIME}}" || name == "{{SYSDATE}}") continue;
        const std::string inner = name.substr(2, name.size() - 4);
        std::string lower = inner;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
        for (const std::string& written : {inner, lower}) {
            expectSame("{{" + written + "}}", "{{ " + written + "  }}");
            if (written.find(' ') == std::string::npos) {
                const Result r = dispatch("{{" + written + "}}");
                EXPECT_TRUE(r.directiveFlag && r.lineEndFlag) << written;
                ++quick;
            }
        }
    }
    EXPECT_GE(quick, 80);
    // A field's values, so that the comparison above is one of real values.
    EXPECT_EQ(dispatch("{{LOWRANGE}}").token, "1.50");
    EXPECT_EQ(dispatch("{{type}}").token, "R");
    EXPECT_EQ(dispatch("{{User2}}").token, "second");
}

TEST_F(TokenDispatch, OtherNamesAreLeftToTheWholeAnalysis) {
    setBooleanMacro(run, "BOOL", true);
    for (const char* written : {"PLAIN", "plain", "BOOL", "REQUIRED?", "DELIMITER", "UNKNOWN"}) {
        const Result r = dispatch(std::string("{{") + written + "}}");
        EXPECT_NE(r.token, std::string("{{") + written + "}}") << written;
    }
    EXPECT_EQ(dispatch("{{PLAIN}}").token, "plain value");
    EXPECT_FALSE(dispatch("{{PLAIN}}").directiveFlag);
    EXPECT_EQ(dispatch("{{BOOL}}").token, "TRUE");
    EXPECT_EQ(dispatch("{{UNKNOWN}}").token, "**UNKNOWN**");
    // Inside a comment a built-in name is dropped, as every token is.
    run.out.inComment = true;
    EXPECT_EQ(dispatch("{{TYPE}}").token, "");
    run.out.inComment = false;
    EXPECT_EQ(dispatch("{{TYPE}}").token, "R");
}

// Tokens that share their first remembered place (FLDNAME and LENGTH do), asked for in turns with
// others, keep their own answers; a definition of a user macro is seen at once.
TEST_F(TokenDispatch, RememberedAnswersSurviveSharedPlaces) {
    const std::vector<std::string> tokens = {"{{LENGTH}}", "{{FLDNUM}}", "{{PLAIN}}",    "{{TYPE}}", "{{FLDNAME}}",
                                             "{{LIN}}",    "{{COL}}",    "{{DECIMALS}}", "{{NEW}}"};
    for (int round = 0; round < 40; ++round) {
        if (round == 20) setStringMacro(run, "NEW", "now defined");
        for (const std::string& t : tokens) {
            const std::string inner = t.substr(2, t.size() - 4);
            const Result quick = dispatch(t);
            const Result slow = dispatch("{{ " + inner + " }}");
            const bool known = inner != "NEW" || round >= 20;  // an unknown name is shown as written
            if (known) {
                ASSERT_EQ(quick.token, slow.token) << t << " round " << round;
            }
            ASSERT_EQ(quick.directiveFlag, slow.directiveFlag) << t << " round " << round;
            const std::string* value = plainMacroValue(run, t);
            // The short way answers every name here once it stands for something.
            ASSERT_EQ(value != nullptr, known) << t << " round " << round;
            if (value) {
                ASSERT_EQ(*value, quick.token) << t << " round " << round;
            }
        }
    }
    EXPECT_EQ(dispatch("{{LENGTH}}").token, "9");
    EXPECT_EQ(dispatch("{{NEW}}").token, "now defined");
}

// A fixed-token directive written without blanks skips the keyword analysis: that holds only as
// long as none of their words is a keyword. Written with blanks inside, the same directive takes
// the long way; both must act alike.
TEST_F(TokenDispatch, FixedTokenDirectivesActAsWithBlanks) {
    for (int code = 1; code <= kBuiltinCount; ++code) {
        const std::string name(builtinName(code));
        if (!name.starts_with("<<") || !name.ends_with(">>") || name.find(' ') != std::string::npos) continue;
        EXPECT_EQ(keywordCode(name.substr(2, name.size() - 4)), 0) << name;
    }
    for (const char* word : {"NOFEED", "feed", "NoFeed", "ENDIF", "ELSE", "ENDFOR", "STOP", "NOLIST", "LIST"}) {
        const std::string w = word;
        const Result quick = dispatch("<<" + w + ">>");
        const bool noFeed = run.out.noFeed;
        const Result slow = dispatch("<<  " + w + " >>");
        if (quick.stop == -1) {
            EXPECT_EQ(quick.token, slow.token) << w;  // (a stop leaves it as written)
        }
        EXPECT_EQ(quick.rest, slow.rest) << w;
        EXPECT_EQ(quick.directiveFlag, slow.directiveFlag) << w;
        EXPECT_EQ(quick.lineEndFlag, slow.lineEndFlag) << w;
        EXPECT_EQ(quick.stop, slow.stop) << w;
        EXPECT_EQ(noFeed, run.out.noFeed) << w;
    }
    EXPECT_TRUE(dispatch("<<nofeed>>").directiveFlag);
    EXPECT_TRUE(run.out.noFeed);
    EXPECT_NE(dispatch("<<ENDIF>>").stop, -1);  // no IF is open
}

// The keyword look-up against a scan of the directive words, on the words and on near misses:
// a word is found exactly when it is one of them.
// The directive word split by its own table splits as splitWord does: every byte, in front of a
// word, inside one and after one.
TEST(KeywordLookUp, DirectiveWordsSplitAsSplitWordSplits) {
    for (int c = 0; c < 256; ++c) {
        const std::string b(1, static_cast<char>(c));
        for (const std::string& text : {b, b + "ADD", "UNTIL" + b + "J=5", "FOR" + b, "I" + b + b}) {
            std::string_view word, rest, expectedWord, expectedRest;
            splitDirectiveWord(text, word, rest);
            splitWord(text, expectedWord, expectedRest);
            ASSERT_EQ(word, expectedWord) << "byte " << c;
            ASSERT_EQ(rest.data(), expectedRest.data()) << "byte " << c;
            ASSERT_EQ(rest, expectedRest) << "byte " << c;
        }
    }
}

TEST(KeywordLookUp, AgreesWithAScanOnNearMisses) {
    auto isKeyword = [](std::string_view w) {
        for (int n = 1; n <= kKeywordCount; ++n)
            if (keywordWord(n) == w) return true;
        return false;
    };
    std::vector<std::string> tried = {"", "FOR", "ENDIF", "ELSE", "ENDFOR", "STOP", "++", "-", "IFF", "EXECSS"};
    for (int n = 1; n <= kKeywordCount; ++n) {
        const std::string w(keywordWord(n));
        ASSERT_FALSE(w.empty()) << n;
        for (std::size_t i = 0; i < w.size(); ++i) {
            for (char c : {'A', 'E', 'S', 'P', '+', 'a', '\xc5'}) {
                std::string changed = w;
                changed[i] = c;
                tried.push_back(changed);
            }
            tried.push_back(w.substr(0, i) + w.substr(i + 1));
        }
        tried.push_back(w);
        tried.push_back(w + "S");
        tried.push_back(w + "A");
    }
    for (const std::string& w : tried) EXPECT_EQ(keywordCode(w) != 0, isKeyword(w)) << w;
    const std::pair<const char*, int> codes[] = {{"IF", kw::If},         {"ADD", kw::Add},     {"EXEC", kw::Exec},
                                                 {"EXECS", kw::ExecS},   {"EXECP", kw::ExecP}, {"OUTFILE", kw::OutFile},
                                                 {"OUTFILEA", kw::OutFileA}, {"+", kw::Join},  {"DESCRIPTION", kw::HeaderOnly}};
    for (const auto& [word, code] : codes) EXPECT_EQ(keywordCode(word), code) << word;
}

}  // namespace
}  // namespace vantor
