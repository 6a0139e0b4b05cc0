#pragma once
// The built-in table: the 67 names the generator supplies itself (macros, and the directives that
// are written as fixed tokens), found by a perfect hash of the name.
#include <string>
#include <string_view>

namespace vantor {

struct GenRun;
struct FieldNode;
struct FieldRecord;

constexpr int kBuiltinCount = 67;
constexpr int kListWithCode = 59;
constexpr int kStopCode = 48;
constexpr std::size_t kLongestBuiltinName = 20;  // "{{List with}}" and the like, delimiters included
constexpr std::size_t kShortestBracedBuiltinName = 7;  // "{{COL}}": a braced name is no shorter

// The name of built-in code 1..67, delimiters included ("{{SCRNAME}}").
std::string_view builtinName(int code);
// Exact match of a name with its delimiters; the code 1..67, 0 for none.
int findBuiltin(std::string_view name);
// Codes 01..09 and 60..67 are the fixed-token directives; the others (and 48) are expanded here.
inline bool isFixedTokenDirective(int code) { return (code >= 1 && code <= 9) || code >= 60; }

// The value of built-in code (at most 255 characters) into value. token is the token as written
// (LIST WITH takes its argument from it). Code 48 ends the run as a confirmed stop does.
void expandBuiltin(GenRun& run, int code, std::string_view token, std::string& value);
std::string expandBuiltin(GenRun& run, int code, std::string_view token = {});

// The texts keptBuiltinValue gives for the built-in macros made from one number or letter (TYPE,
// LENGTH, LIN, ...), kept by that number or letter itself: a loop body asks for the same few over
// and over, and a text found by what it is made from needs nothing to tell it that the field or
// screen has changed.
struct BuiltinValueMemo {
    static constexpr int kNumbers = 128;  // the texts of 0 to 127, made when first asked for
    static constexpr int kLetters = 32;   // letters by their low five bits
    std::string numbers[kNumbers];
    std::string letters[kLetters];
    // A larger or negative number, by code, with the number it was made from.
    std::string text[kBuiltinCount + 1];
    long long madeFrom[kBuiltinCount + 1] = {};
    bool made[kBuiltinCount + 1] = {};
    std::string empty;  // the value of a name that is not there
    std::string truth[2] = {"FALSE", "TRUE"};
    bool on = true;  // off: keptBuiltinValue gives nothing (the long way's answers, for comparison)
};

// Whether keptBuiltinValue can answer for code (it answers for a fixed set of codes).
bool isKeptBuiltin(int code);
// expandBuiltin's value of code without building it: a text kept in run.builtinValues, or one the
// run holds (the current field record's name, the current screen's name); nullptr for a code
// isKeptBuiltin refuses and for a value expandBuiltin would cut. It does what expandBuiltin does
// besides (a field record macro reads the current field's record). The text stays until the run
// next asks for a value or changes its screen, field or macros.
const std::string* keptBuiltinValue(GenRun& run, int code);
// keptBuiltinValue's text, or else expandBuiltin's value (no LIST WITH argument) made into
// run.builtinValue.
const std::string* builtinValueText(GenRun& run, int code);
// builtinValueText of one code as a procedure of its own, which goes straight to what makes that
// code's value (a caller that asks for the same code over and over keeps the procedure).
using BuiltinValueWay = const std::string* (*)(GenRun& run);
BuiltinValueWay builtinValueWay(int code);

// The current field's node, nullptr when none is current (the macros then use a blank field).
const FieldNode* currentFieldNode(const GenRun& run);
// The current field's record in the compiled screen file, read now; nullptr without a current
// field or when the file holds no such record.
const FieldRecord* currentFieldRecord(GenRun& run);

// Colour names: the low three bits give N B G BG R RB GR W; bit 3 appends bright ("+" for a
// foreground) or blink ("*" for a background or border).
std::string colourName(int colour, bool foreground);

// Real numbers as the template reads and writes them: optional blanks and sign, digits with an
// optional fraction and exponent, nothing after. Whole numbers are written rounded, without
// decimals.
bool parseReal(std::string_view s, double& value);
std::string formatWhole(double v);
std::string formatFixed(double v, int decimals);

}  // namespace vantor
