/*
 * Runs the text primitives over inputs with known results: trimming, upper-casing, taking off a
 * leading word, and finding a text or a token in a line. Positions count from 1, and 0 stands for
 * nothing found. findToken also returns a bool, so a line without a token (true, with 0 and 0)
 * differs from an opener that lacks its closing mark (false).
 */
#include <gtest/gtest.h>

#include <string>

#include "generator/flow/string_primitives.h"

namespace vantor {
namespace {

TEST(StringPrimitives, TrimsOnlySpacesAndTabs) {
    EXPECT_EQ(trimLeading(" \t \t"), "");
    // The \t is an escape: the text is blank, tab, then "ab c ", whose trailing blank must stay.
    EXPECT_EQ(trimLeading(" \tab c "), "ab c ");
    EXPECT_EQ(trimTrailing(" ab c \t "), " ab c");
    EXPECT_EQ(trimTrailing("\r\n"), "\r\n");  // CR and LF are no blanks
    // Only a to z change; bytes above 127 pass through as they are.
    EXPECT_EQ(upperCase("ab1.?z\x81\xe9"), "AB1.?Z\x81\xe9");
}

TEST(StringPrimitives, SplitWordTakesTheLeadingRunOfWordCharacters) {
    struct Case {
        const char* text;
        const char* word;
        const char* rest;
    } cases[] = {
        {"NAME=VALUE", "NAME", "=VALUE"},
        {" NAME", "", " NAME"},
        {"C:\\TPL\\MAIN.TPL rest", "C:\\TPL\\MAIN.TPL", " rest"},
        {"a+b-c.d:e?f_g9", "a+b-c.d:e?f_g9", ""},
        {"x,y", "x", ",y"},
        {"", "", ""},
        {"/x", "", "/x"},  // "/" is no word character
    };
    for (const Case& c : cases) {
        std::string_view word, rest;
        // The character that ends the word stays at the front of rest, so word and rest joined
        // give the input again.
        splitWord(c.text, word, rest);
        EXPECT_EQ(word, c.word) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(StringPrimitives, FindTextFindsTheFirstOccurrence) {
    struct Case {
        const char* pattern;
        const char* text;
        // An empty pattern gives 0, the same as a miss.
        std::size_t pos;
    } cases[] = {
        {"ab", "xxab", 3},
        {"", "ab", 0},
        {"ab", "", 0},
        {"abc", "ab", 0},
        {"AB", "xxab", 0},     // case matters
        {"b", "abcb", 2},      // one character
        {"abab", "abaabab", 4},  // the skip on a mismatch must not jump past an occurrence
        {"aab", "aaaab", 3},
        {"xyx", "xyxyx", 1},
        {"cab", "abcabcab", 3},
        {"LIST WITH", "{{LIST WITH ,}}", 3},
        {"ba", "aaaaaaaaab", 0},
        {"\xff\xfe", "a\xff\xfe", 2},  // bytes above 127 index the table correctly
    };
    for (const Case& c : cases) EXPECT_EQ(findText(c.pattern, c.text), c.pos) << c.pattern << " in " << c.text;
}

TEST(StringPrimitives, FindTokenFindsMacrosDirectivesAndCommentMarks) {
    struct Case {
        const char* line;
        bool directivesOnly;
        bool result;
        // end lies one before the token's last character: {{NAME}} at 3 to 10 gives 9, and <<* at
        // 1 to 3 gives 2.
        std::size_t start, end;
    } cases[] = {
        {"x {{NAME}} y", false, true, 3, 9},
        {"<<IF {{A}}=1>>", false, true, 6, 9},   // the macro inside the directive comes first
        {"<<IF {{A}}=1>>", true, true, 1, 13},
        {"<<* comment", false, true, 1, 2},
        {"text *>> more", false, true, 6, 7},
        {"<<IF A", false, false, 0, 0},
        {"{{NAME", false, false, 0, 0},
        {"<<IF {{A", false, false, 0, 0},
        {"plain text", false, true, 0, 0},
        {"{{NAME}}", true, true, 0, 0},
        {"a <<SET X=1>> {{Y}}", false, true, 3, 12},
        {"{{A}} <<B>>", false, true, 1, 4},
        {"{{}}", false, true, 1, 3},
        {"** >> *>>", false, true, 7, 8},
        {"<<A>> then }}", false, true, 1, 4},
        {"{{A>>}}", false, true, 1, 6},
    };
    for (const Case& c : cases) {
        // 99 is no expected position, so a line without a token passes only if findToken itself
        // writes the zeros.
        std::size_t start = 99, end = 99;
        EXPECT_EQ(findToken(c.line, c.directivesOnly, start, end), c.result) << c.line;
        if (c.result) {
            EXPECT_EQ(start, c.start) << c.line;
            EXPECT_EQ(end, c.end) << c.line;
        }
    }
}

}  // namespace
}  // namespace vantor
