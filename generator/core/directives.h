#pragma once
// The token dispatcher: decides what a macro, directive or comment token is and replaces it by its
// value (or by nothing), running the directive it names.
#include <cstdint>
#include <string>
#include <string_view>

#include "generator/core/builtin_macros.h"

namespace vantor {

struct GenRun;

// Where a token stands in its line: the token (replaced in place by its value), the rest of the
// line after it (a directive may drop it or un-read it), the distance by which the reader steps
// back to deliver the rest again, and the rest's column in the line as read.
struct TokenPlace {
    std::string& token;
    std::string& rest;
    int restBack;
    int restColumn;
};

void dispatchToken(GenRun& run, TokenPlace& place);
// The value dispatchToken would put in place of this token when it is a user string macro or a
// built-in macro written plainly ("{{NAME}}" without blanks, outside a comment), doing what
// dispatching it does besides (a built-in marks the line as a directive line); nullptr for every
// other token. A built-in's value is held in the run until the next call (or the next change of
// the current screen, field or macros).
const std::string* plainMacroValue(GenRun& run, std::string_view token);

// The user macro tables' generation for which the token memo's answers about macros were made
// (a user string macro's entry, a name that is no macro, an IF's fixed answer): when the tables
// take or free an entry, those answers go.
struct MacroTokenMemo {
    std::uint32_t generation = 0;
};

// What dispatchToken and plainMacroValue found for recent tokens outside a comment (as written),
// looked up by one probe whatever the token is: for "{{...}}" tokens of 4 to 19 characters a user
// string macro's value, a built-in macro's code or that the token is neither; for "<<...>>" tokens
// of 8 to 40 characters a fixed-token directive's code, or a keyword directive's code with the
// place of its argument and the token upper-cased (for an IF whose condition compares two texts
// that stand for themselves, also its answer), or that the token takes the whole analysis. Each
// token has two places it may be kept in.
struct DirectiveTokenMemo {
    static constexpr std::size_t kSize = 64;
    static constexpr std::size_t kShortest = 8, kLongest = 40;  // of a directive token
    enum Kind : std::uint8_t { WholeAnalysis, Fixed, Keyword, StringMacro, Builtin, NoMacro };
    static constexpr std::int8_t kNotAsked = -2;
    struct Entry {
        // The first and last eight bytes of the token (four of one shorter than eight): they are
        // the whole of a token of up to 16 characters, so that most need no further comparison.
        std::uint64_t head = 0, tail = 0;
        std::uint8_t length = 0;  // 0: the place is empty
        Kind kind = WholeAnalysis;
        std::uint8_t code = 0;
        std::uint8_t argumentAt = 0;
        std::int8_t answer = kNotAsked;  // an IF's fixed answer (0, 1; -1: none) while the names stay
        std::uint32_t hash = 0;
        union {
            const std::string* value = nullptr;  // a user string macro's value
            BuiltinValueWay way;                 // what gives a built-in macro's value
        };
        char text[kLongest];
        char upper[kLongest];
        char pad[8];  // (128 bytes: a place is found by a shift)
    };
    static_assert(sizeof(Entry) == 128);
    Entry entry[kSize];
    bool on = true;  // off: every token the whole way (for comparing the two)
};

// Keyword codes of the directive table (FOR forms take one or two more words).
namespace kw {
constexpr int ForScr = 1, ForFld = 2, AskFor = 3, Delimiter = 4, If = 5, Set = 6, Add = 7, Sub = 8,
              Mul = 9, Div = 10, Mod = 11, Clear = 12, Include = 13, Exec = 14, ExecP = 15, Indent = 16,
              Auto = 17, Repeat = 18, Until = 19, Begin = 20, OutFile = 21, OutFileA = 22, Join = 23,
              UpperLeft = 24, ScrText = 25, Print = 26, Warning = 27, ExecS = 28, ForEachScr = 29,
              ForEachFld = 30, GetColorText = 31, HeaderOnly = 99;  // LANGUAGE, DESCRIPTION
}
// The keyword code of a first word (FOR words excluded), 0 when it is none.
int keywordCode(std::string_view word);
// The keywords keywordCode knows, n from 1 to kKeywordCount ("ASKFOR" ... "DESCRIPTION").
constexpr int kKeywordCount = 29;
std::string_view keywordWord(int n);

// A directive argument: the value of the built-in or user string macro it names, else itself.
std::string macroArgument(GenRun& run, std::string_view argument);
// Empty is 0; otherwise macroArgument, then a real number. False when it is no number.
bool numericArgument(GenRun& run, std::string_view argument, double& value);
// The argument without its closing delimiter (the last two characters), trimmed.
std::string_view plainArgument(std::string_view argument);
// splitWord (the same words) by a table: every directive token has its first word split off.
void splitDirectiveWord(std::string_view s, std::string_view& word, std::string_view& rest);

}  // namespace vantor
