/*
 * Runs the directives that create, change and remove user macros, each on the text after its
 * keyword. Macro values are kept as text in run.userMacros, so arithmetic parses them, works in
 * double and stores a whole number as text again. GETCOLORTEXT reads the screen image that
 * loadScreenDesign keeps in run.design and hands its results back through macros the template
 * names. A warning lets the run go on, while fatalError ends it, so the code after a fatal check
 * relies on that check having passed.
 */
#include "generator/core/macro_directives.h"

#include <algorithm>
#include <cmath>

#include "generator/core/builtin_macros.h"
#include "generator/core/directives.h"
#include "generator/core/gen_run.h"
#include "generator/flow/messages.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/user_macros.h"
#include "platform/dos_files.h"
#include "platform/text.h"

namespace vantor {

namespace {

// Both operands and the result must lie within -32767 to 32767; the limit is tested on the
// absolute value, so -32768 is refused too.
constexpr double kIntegerLimit = 32767;
constexpr int kDesignRows = 24;
constexpr int kDesignCols = 80;
constexpr std::size_t kDesignBytes = kDesignRows * kDesignCols * 2;
constexpr std::size_t kScreenImageHeader = 7;

// The built-in table is searched by the upper-case name in double braces, so "abc" is looked up as
// "{{ABC}}".
bool isBuiltinName(std::string_view name) {
    std::string braced = "{{" + upperCase(name) + "}}";
    return findBuiltin(braced) != 0;
}

// Round half away from zero, as whole numbers are stored.
double roundWhole(double v) { return std::round(v); }

}  // namespace

// One leading '=' is dropped if present; a second one stays in the text handed to macroArgument.
// An empty name does nothing, and a built-in name ends the run before any value is worked out.
void setDirective(GenRun& run, std::string_view argumentAsWritten) {
    std::string_view name, rest;
    splitWord(trimLeading(argumentAsWritten), name, rest);
    if (isBuiltinName(name)) fatalError(run, "  System variables cannot be redefined with a SET directive");
    if (name.empty()) return;  // nothing to set
    std::string_view v = plainArgument(rest);
    if (!v.empty() && v.front() == '=') v.remove_prefix(1);
    const std::string value = macroArgument(run, trimTrailing(trimLeading(v)));
    const std::string upper = upperCase(value);
    // The comparison ignores case, so "true" makes a boolean macro. ADD and its kin look only at
    // string macros and would report such a name as not found.
    if (upper == "TRUE" || upper == "FALSE")
        setBooleanMacro(run, name, upper == "TRUE");
    else
        setStringMacro(run, name, value);
}

// The target must already be a string macro and its value must parse as a number. The result
// replaces it under the upper-case name: 7 divided by 2 gives 3.5 and is stored as 4.
void arithmeticDirective(GenRun& run, int code, std::string_view argument) {
    std::string_view name, rest;
    splitDirectiveWord(trimLeading(argument), name, rest);
    const std::string key = upperCase(name);
    const std::string_view operand = plainArgument(rest);
    const std::string* current = stringMacroValue(run.userMacros, key);
    if (!current) {
        reportWarning(run, "  " + std::string(name) + " not found. Statement ignored");
        return;
    }
    double value = 0, by = 0;
    if (!parseReal(*current, value)) fatalError(run, "  Cannot do arithmetic on string macros");
    // A literal number is tried first, then a built-in macro, then a user string macro, so a
    // built-in hides a user macro of the same name.
    if (!parseReal(operand, by)) {
        std::string named;
        const std::string braced = "{{" + upperCase(operand) + "}}";
        if (const int builtin = findBuiltin(braced)) {
            named = expandBuiltin(run, builtin, braced);
        } else if (const std::string* v = stringMacroValue(run.userMacros, upperCase(operand))) {
            named = *v;
        } else {
            reportWarning(run, "  " + std::string(operand) + " not found. Statement ignored");
            return;
        }
        if (!parseReal(named, by)) fatalError(run, "  Cannot do arithmetic on string macros");
    }
    if (std::fabs(value) > kIntegerLimit || std::fabs(by) > kIntegerLimit)
        fatalError(run, "  Value is out of integer range");
    double result = 0;
    // DIV and MOD test the operand without its fraction for zero. By 0.5, DIV gives 0 and MOD
    // gives 0.5, stored as 1. Otherwise DIV keeps the fraction (10 / 2.5 = 4), while MOD drops it
    // on both sides (7.9 and 2.5 become 7 and 2, giving 1).
    const double whole = std::trunc(by);
    switch (code) {
        case kAddCode: result = value + by; break;
        case kSubCode: result = value - by; break;
        case kMulCode: result = value * by; break;
        case kDivCode: result = whole == 0 ? 0 : value / by; break;
        case kModCode: result = whole == 0 ? by : std::fmod(std::trunc(value), whole); break;
        default: return;
    }
    // Rounding comes before the range check: 32767.4 is stored as 32767, but 32767.5 becomes 32768
    // and ends the run.
    result = roundWhole(result);
    if (std::fabs(result) > kIntegerLimit) fatalError(run, "  Result is out of integer range");
    setStringMacro(run, key, formatWhole(result));
}

// String macros are tried before boolean ones, and one CLEAR removes from at most one of the two.
void clearDirective(GenRun& run, std::string_view argument) {
    const std::string name = upperCase(plainArgument(argument));
    if (removeStringMacro(run.userMacros, name)) return;
    if (removeBooleanMacro(run.userMacros, name)) return;
    reportWarning(run, " cannot clear macro " + name);
}

bool loadScreenDesign(GenRun& run) {
    const ScreenTable& table = run.screens.table;
    if (table.count <= 0) return false;
    const int i = run.screens.current.index;
    const int screen = (i >= 1 && i <= table.count) ? i : 1;
    ScreenDesign& d = run.design;
    // The image is kept by screen number. After a failed read the blank design also counts as
    // loaded, so the file is not tried again until another screen is current.
    if (d.loaded && d.screen == screen) return true;
    d.cells.assign(kDesignBytes, 0);
    for (std::size_t k = 0; k < kDesignBytes; k += 2) d.cells[k] = ' ';
    std::string image;
    if (readWholeFile(run.gif.screenDir + table.entry[screen].name + ".SCR", image) == 0 &&
        image.size() > kScreenImageHeader) {
        // A file of 107 bytes fills the first 50 cells; a longer one is cut at 3840 bytes. Equal
        // lengths are replaced, so cells keeps the full size that GETCOLORTEXT indexes into.
        const std::size_t n = std::min(kDesignBytes, image.size() - kScreenImageHeader);
        d.cells.replace(0, n, image, kScreenImageHeader, n);
        for (std::size_t k = 0; k < n; k += 2)
            if (d.cells[k] == 0) d.cells[k] = ' ';
    }
    d.loaded = true;
    d.screen = screen;
    return true;
}

// The five names are row, column, foreground, background and text, in that order. The text taken
// is the stretch of equal attribute from the given position, and row and column then move to the
// cell after it, so repeated calls walk along the screen.
void getColorTextDirective(GenRun& run, std::string_view argument) {
    if (run.screens.table.count <= 0) fatalError(run, "  No screens defined in the system");
    std::string_view s = plainArgument(argument);
    std::string names[5];
    for (std::string& name : names) {
        s = trimLeading(s);
        if (!s.empty() && s.front() == ',') s = trimLeading(s.substr(1));
        std::string_view word;
        splitWord(s, word, s);
        if (word.empty()) fatalError(run, "  Not enough parameters for GetColorText");
        if (isBuiltinName(word)) fatalError(run, "  Cannot use built in macros as parameters to GetColorText");
        name = upperCase(word);
        if (!stringMacroValue(run.userMacros, name)) setStringMacro(run, name, "1");
    }
    if (!trimLeading(s).empty()) fatalError(run, "  Too many parameters for GetColorText");

    // The row and column macros: a value that is no number is overloaded with a 1.
    int position[2] = {1, 1};
    for (int k = 0; k < 2; ++k) {
        // A reserved name could not be created (its warning is written): it counts as the 1 it
        // would have been given.
        const std::string* held = stringMacroValue(run.userMacros, names[k]);
        const std::string value = held ? *held : "1";
        double v = 0;
        if (parseReal(value, v)) {
            // Clamped before the cast, because converting a double outside the range of int is
            // undefined; 100000 is still far outside the screen.
            position[k] = static_cast<int>(std::clamp(std::trunc(v), -100000.0, 100000.0));
        } else {
            reportWarning(run, "  " + value + " non-numeric.  Overload with a 1");
            setStringMacro(run, names[k], "1");
        }
    }
    // The macros hold positions relative to the offsets. With a row offset of 2, row 3 reads
    // screen row 5, and the offset is taken off again when the position is stored.
    int row = position[0] + run.rowOffset;
    int col = position[1] + run.colOffset;
    if (row < 1 || row > kDesignRows || col < 1 || col > kDesignCols)
        fatalError(run, "  Parameters outside the screen");
    loadScreenDesign(run);
    const std::string& cells = run.design.cells;
    auto cell = [&](int r, int c) { return static_cast<std::size_t>(((r - 1) * kDesignCols + (c - 1)) * 2); };
    const std::uint8_t attr = static_cast<std::uint8_t>(cells[cell(row, col) + 1]);
    // The run always holds the cell at the position, so it is never empty.
    std::string text;
    int c = col;
    // The column is tested first: on row 24, column 81 would index past the image. A stretch also
    // ends at the row's edge, even when the next row goes on with the same attribute.
    while (c <= kDesignCols && static_cast<std::uint8_t>(cells[cell(row, c) + 1]) == attr) {
        text += cells[cell(row, c)];
        ++c;
    }
    // From row 24 this gives row 25, which a further call refuses as outside the screen, so a
    // template loop has to test the row itself.
    if (c > kDesignCols) {
        ++row;
        c = 1;
    }
    const bool names1 = run.screens.compiled.header.language == 1;
    setStringMacro(run, names[0], std::to_string(row - run.rowOffset));
    setStringMacro(run, names[1], std::to_string(c - run.colOffset));
    // The low four bits are the foreground and the high four the background: 0x1E gives 14 and 1,
    // or their colour names when the language is 1.
    setStringMacro(run, names[2], names1 ? colourName(attr & 15, true) : std::to_string(attr & 15));
    setStringMacro(run, names[3], names1 ? colourName(attr >> 4, false) : std::to_string(attr >> 4));
    setStringMacro(run, names[4], text);
}

}  // namespace vantor
