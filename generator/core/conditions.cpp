#include "generator/core/conditions.h"

#include <algorithm>
#include <array>

#include "generator/core/builtin_macros.h"
#include "generator/core/gen_run.h"
#include "generator/flow/messages.h"
#include "generator/flow/string_primitives.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::array<std::string_view, kFlagCount> kFlags = {
    "DISPONLY?",   "REQUIRED?",    "RANGECHECK?", "LISTCHECK?", "FILECHECK?", "FORMULA?",   "LOGICAL?",
    "SINGLEREAL?", "DOUBLEREAL?",  "INTEGER?",    "LONGINTEGER?", "DATE?",    "MEMO?",      "STRING?",
    "ASSOCHELP?",  "USER1?",       "USER2?",      "USER3?",     "FIRSTTIME?", "NUMBER?",    "ARRAY?",
    "VALIDATE?",   "DBF?",         "PICTFUNC?",   "YES?",       "INITIAL?",
};

struct NamedFlag {
    std::string_view name;
    int number;
};

constexpr std::array<NamedFlag, kFlagCount> kSortedFlags = [] {
    std::array<NamedFlag, kFlagCount> t{};
    for (int i = 0; i < kFlagCount; ++i) t[i] = {kFlags[i], i + 1};
    std::sort(t.begin(), t.end(), [](const NamedFlag& a, const NamedFlag& b) { return a.name < b.name; });
    return t;
}();

static_assert([] {
    for (std::string_view f : kFlags)
        if (f.empty() || f.back() != '?' || f.size() > 15) return false;
    return true;
}(), "findFlagName refuses names that do not end in '?'");

constexpr int kFirstTimeFlag = 19;

bool isType(char t, std::string_view types) { return types.find(t) != std::string_view::npos; }

// A NOT that negates: at the start of the condition, or standing as a word of its own. 1-based
// position, 0 for none.
std::size_t negatingNot(std::string_view text) {
    if (text.substr(0, 3) == "NOT") return 1;
    for (std::size_t at = text.find("NOT"); at != std::string_view::npos; at = text.find("NOT", at + 1)) {
        const bool before = at == 0 || !isWordChar(text[at - 1]);
        const bool after = at + 3 >= text.size() || !isWordChar(text[at + 3]);
        if (before && after) return at + 1;
    }
    return 0;
}

// Byte order, a prefix before the longer text.
int compareText(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::string_view flagName(int n) { return (n >= 1 && n <= kFlagCount) ? kFlags[n - 1] : std::string_view{}; }

int findFlagName(std::string_view name) {
    name = name.substr(0, 15);
    // Every flag name ends in '?' (and is shorter than 15): most names asked for are no flag.
    if (name.empty() || name.back() != '?') return 0;
    auto it = std::lower_bound(kSortedFlags.begin(), kSortedFlags.end(), name,
                               [](const NamedFlag& e, std::string_view n) { return e.name < n; });
    return (it != kSortedFlags.end() && it->name == name) ? it->number : 0;
}

bool testFieldFlag(GenRun& run, int n) {
    if (n == kYesFlag) return run.yesAnswer;
    const FieldNode* node = currentFieldNode(run);
    if (!node) return false;
    const FieldNode& f = *node;
    switch (n) {
        case 1: return f.displayOnly == 'Y';
        case 2: return f.required == 'Y';
        case 3: return f.validation == 2;
        case 4: return f.validation == 3;
        case 5: return f.validation == 4;
        case 6: return !f.formula.empty();
        case 7: return f.type == 'L';
        case 8: return f.type == 'R';
        case 9: return f.type == 'B';
        case 10: return f.type == 'I';
        case 11: return f.type == 'G';
        case 12: return f.type == 'D';
        case 13: return f.type == 'M';
        case 14: return f.type == 'S';
        case 15: return !f.assocHelp.empty();
        case 16: return !f.user1.empty();
        case 17: return !f.user2.empty();
        case 18: return !f.user3.empty();
        case 19: {
            const FieldRecord* r = currentFieldRecord(run);
            return r && r->firstTime != 0;
        }
        case 20: return isType(f.type, "BGIR");
        case 21: {
            const FieldRecord* r = currentFieldRecord(run);
            return r && r->baseLength < r->name.size();
        }
        case 22: return f.validation >= 2 && f.validation <= 4;
        case 23: return !f.dbfName.empty();
        case 24: return !f.pictureFunction.empty();
        case 26: return !f.initial.empty();
        default: return false;
    }
}

bool testFlagName(GenRun& run, std::string& name) {
    enum class Scope { Field, Screen, System } scope = Scope::Field;
    static constexpr std::pair<std::string_view, Scope> kSuffixes[] = {
        {".FLD", Scope::Field}, {".SCR", Scope::Screen}, {".SYS", Scope::System}};
    std::string bare = name;
    // (Every suffix starts with '.': most names hold none.)
    if (bare.find('.') != std::string::npos) {
        for (const auto& [suffix, s] : kSuffixes) {
            const std::size_t at = bare.find(suffix);
            if (at != std::string::npos) {
                bare.erase(at, suffix.size());
                scope = s;
                break;
            }
        }
    }
    cutTo(bare, 15);
    if (const int n = findFlagName(bare)) {
        bool value = false;
        const ScreenTable& table = run.screens.table;
        if (n == kYesFlag || scope == Scope::Field) {
            value = testFieldFlag(run, n);
        } else if (scope == Scope::Screen) {
            const int i = run.screens.current.index;
            const int s = (i >= 1 && i <= table.count) ? i : (table.count > 0 ? 1 : 0);
            value = s != 0 && table.entry[s].flags[n - 1] != 0;
        } else if (n == kFirstTimeFlag) {
            value = testFieldFlag(run, n);
        } else {
            for (int s = 1; s <= table.count && !value; ++s) value = table.entry[s].flags[n - 1] != 0;
        }
        name = value ? "TRUE" : "FALSE";
        return true;
    }
    bool value = false;
    if (booleanMacroValue(run.userMacros, bare, value)) {
        name = value ? "TRUE" : "FALSE";
        return true;
    }
    // The loops' own condition is "TRUE?" with a scope: it is true, though no flag.
    if (bare.empty() || bare.back() != '?') return false;
    const std::string upper = upperCase(bare);
    if (upper == "TRUE?" || upper == "FALSE?") name = bare.substr(0, bare.size() - 1);
    return false;
}

std::string operandValue(GenRun& run, std::string_view operand) {
    std::string braced = "{{";
    braced.append(operand);
    braced.append("}}");
    if (const int code = findBuiltin(braced)) return expandBuiltin(run, code, braced);
    if (const std::string* v = stringMacroValue(run.userMacros, operand)) return *v;
    std::string name(operand);
    testFlagName(run, name);
    return name;
}

bool compareOperands(GenRun& run, std::string_view text) {
    const std::size_t eq = text.find('='), lt = text.find('<'), gt = text.find('>');
    std::size_t split = std::string_view::npos;
    for (std::size_t p : {eq, lt, gt})
        if (p != std::string_view::npos && (split == std::string_view::npos || p > split)) split = p;
    if (split == std::string_view::npos) {
        std::string name(text);
        if (testFlagName(run, name) || name == "TRUE" || name == "FALSE") return name == "TRUE";
        reportWarning(run, "  Variable not found");
        return false;
    }
    const std::string left = operandValue(run, trimTrailing(text.substr(0, split)));
    const std::string right = operandValue(run, trimLeading(text.substr(split + 1)));
    int order = 0;
    double a = 0, b = 0;
    if (parseReal(left, a) && parseReal(right, b))
        order = a < b ? -1 : (a > b ? 1 : 0);
    else
        order = compareText(upperCase(left), upperCase(right));
    if (lt != std::string_view::npos) return order < 0;
    if (gt != std::string_view::npos) return order > 0;
    return order == 0;
}

bool evaluateCondition(GenRun& run, std::string_view text) {
    std::string cond(text);
    if (const std::size_t close = cond.find(">>"); close != std::string::npos) cond.erase(close, 2);
    std::string_view t = trimTrailing(trimLeading(cond));
    // NOT inside a longer word (NOTES, ANNOTATE) is text, not a negation.
    if (const std::size_t at = negatingNot(t)) {
        std::string rest(t.substr(0, at - 1));
        rest.append(t.substr(at + 2));
        return !compareOperands(run, trimTrailing(trimLeading(rest)));
    }
    return compareOperands(run, t);
}

}  // namespace vantor
