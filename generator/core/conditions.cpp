#include "generator/core/conditions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "generator/core/builtin_macros.h"
#include "generator/core/gen_run.h"
#include "generator/core/name_slots.h"
#include "generator/flow/messages.h"
#include "generator/flow/string_primitives.h"
#include "generator/flow/user_macros.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::array<std::string_view, kFlagCount> kFlags = {
    "DISPONLY?",   "REQUIRED?",    "RANGECHECK?", "LISTCHECK?", "FILECHECK?", "FORMULA?",   "LOGICAL?",
    "SINGLEREAL?", "DOUBLEREAL?",  "INTEGER?",    "LONGINTEGER?", "DATE?",    "MEMO?",      "STRING?",
    "ASSOCHELP?",  "USER1?",       "USER2?",      "USER3?",     "FIRSTTIME?", "NUMBER?",    "ARRAY?",
    "VALIDATE?",   "DBF?",         "PICTFUNC?",   "YES?",       "INITIAL?",
};

// A flag name is found by a perfect hash over its length and three of its bytes; the factors were
// chosen so that the 26 names fall into 26 different slots (checked below).
constexpr std::size_t kFlagSlots = 64;
constexpr std::size_t kShortestFlag = 4;

constexpr std::size_t flagSlot(std::string_view s) {
    auto at = [s](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(s[i])); };
    return (55 * s.size() + 37 * at(0) + 55 * at(1) + 20 * at(s.size() - 2)) % kFlagSlots;
}

constexpr auto kFlagSlotTable =
    nameSlots<kFlagSlots>(kFlags, [](std::string_view name) { return name; }, flagSlot, kShortestFlag, 15);
static_assert(kFlagSlotTable.distinct, "two flag names share a slot (or one is too short): choose new factors");
// The loops ask for "TRUE?" on every pass and take it to be no flag without a look.
static_assert([] {
    for (std::string_view f : kFlags)
        if (f == "TRUE?") return false;
    return true;
}(), "TRUE? must be no flag name");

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

// Byte order of the two texts upper-cased (a to z only), a prefix before the longer text.
int compareUpper(std::string_view a, std::string_view b) {
    auto up = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return static_cast<unsigned char>(static_cast<unsigned>(u - 'a') < 26u ? u - 0x20 : u);
    };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = up(a[i]), y = up(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

std::string_view flagName(int n) { return (n >= 1 && n <= kFlagCount) ? kFlags[n - 1] : std::string_view{}; }

int findFlagName(std::string_view name) {
    name = name.substr(0, 15);
    // Every flag name ends in '?' (and is shorter than 15): most names asked for are no flag.
    if (name.size() < kShortestFlag || name.back() != '?') return 0;
    const int n = kFlagSlotTable.index[flagSlot(name)];
    return (n != 0 && kFlags[std::size_t(n - 1)] == name) ? n : 0;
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
    // The name without its scope is looked at in place; only a scope in the middle needs a copy.
    std::string_view bare = name;
    std::string unscoped;
    // (Every suffix starts with '.': most names hold none.)
    if (name.find('.') != std::string::npos) {
        for (const auto& [suffix, s] : kSuffixes) {
            const std::size_t at = name.find(suffix);
            if (at != std::string::npos) {
                unscoped = name;
                unscoped.erase(at, suffix.size());
                bare = unscoped;
                scope = s;
                break;
            }
        }
    }
    bare = cutView(bare, 15);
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
    if (compareUpper(bare, "TRUE?") == 0 || compareUpper(bare, "FALSE?") == 0) {
        std::string without(bare.substr(0, bare.size() - 1));
        name.swap(without);
    }
    return false;
}

namespace {

// The built-in an operand names, as "{{operand}}" (built in buffer, given in braced): its code, 0
// for none. The braced name is built on the stack (conditions are asked for every pass of a loop),
// and only when its length is one a built-in name has at all (most operands are short values).
int operandBuiltin(std::string_view operand, char (&buffer)[kLongestBuiltinName], std::string_view& braced) {
    if (operand.size() + 4 < kShortestBracedBuiltinName || operand.size() + 4 > kLongestBuiltinName) return 0;
    buffer[0] = buffer[1] = '{';
    for (std::size_t i = 0; i < operand.size(); ++i) buffer[i + 2] = operand[i];
    buffer[operand.size() + 2] = buffer[operand.size() + 3] = '}';
    braced = std::string_view(buffer, operand.size() + 4);
    return findBuiltin(braced);
}

// operandValue without a copy where it can: a user macro's value is looked at in its table (nothing
// changes the tables while two operands are compared); other values are made in held.
std::string_view operandView(GenRun& run, std::string_view operand, std::string& held) {
    char buffer[kLongestBuiltinName];
    std::string_view braced;
    if (const int code = operandBuiltin(operand, buffer, braced)) {
        expandBuiltin(run, code, braced, held);
        return held;
    }
    if (const std::string* v = stringMacroValue(run.userMacros, operand)) return *v;
    // Without a '?' and a scope the name is no flag: only a user boolean turns it into TRUE or FALSE
    // (what testFlagName would find), and any other text stands for itself.
    bool plain = true;
    for (char c : operand) plain = plain && c != '?' && c != '.';
    if (plain) {
        bool truth = false;
        if (booleanMacroValue(run.userMacros, operand, truth)) return truth ? "TRUE" : "FALSE";
        return operand;
    }
    held.assign(operand);
    testFlagName(run, held);
    return held;
}

}  // namespace

std::string operandValue(GenRun& run, std::string_view operand) {
    std::string held;
    return std::string(operandView(run, operand, held));
}

bool compareOperands(GenRun& run, std::string_view text) {
    // The first of each comparison sign (one pass: conditions are short).
    constexpr std::size_t npos = std::string_view::npos;
    std::size_t eq = npos, lt = npos, gt = npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=' && eq == npos) eq = i;
        else if (c == '<' && lt == npos) lt = i;
        else if (c == '>' && gt == npos) gt = i;
    }
    std::size_t split = npos;
    for (std::size_t p : {eq, lt, gt})
        if (p != npos && (split == npos || p > split)) split = p;
    if (split == npos) {
        std::string name(text);
        if (testFlagName(run, name) || name == "TRUE" || name == "FALSE") return name == "TRUE";
        reportWarning(run, "  Variable not found");
        return false;
    }
    std::string leftHeld, rightHeld;
    const std::string_view left = operandView(run, trimTrailing(text.substr(0, split)), leftHeld);
    const std::string_view right = operandView(run, trimLeading(text.substr(split + 1)), rightHeld);
    int order = 0;
    double a = 0, b = 0;
    if (parseReal(left, a) && parseReal(right, b))
        order = a < b ? -1 : (a > b ? 1 : 0);
    else
        order = compareUpper(left, right);
    if (lt != npos) return order < 0;
    if (gt != npos) return order > 0;
    return order == 0;
}

namespace {

bool wholeWay(GenRun& run, std::string_view text) {
    // The first ">>" goes; it usually closes the text, which then needs no copy.
    std::string joined;
    std::string_view cond = text;
    if (const std::size_t close = text.find(">>"); close != std::string_view::npos) {
        if (close + 2 == text.size()) {
            cond = text.substr(0, close);
        } else {
            joined.assign(text.substr(0, close));
            joined.append(text.substr(close + 2));
            cond = joined;
        }
    }
    std::string_view t = trimTrailing(trimLeading(cond));
    // NOT inside a longer word (NOTES, ANNOTATE) is text, not a negation.
    if (const std::size_t at = negatingNot(t)) {
        std::string rest(t.substr(0, at - 1));
        rest.append(t.substr(at + 2));
        return !compareOperands(run, trimTrailing(trimLeading(rest)));
    }
    return compareOperands(run, t);
}

using Memo = ConditionMemo;

inline std::size_t firstPlace(std::uint32_t h) { return h % Memo::kSize; }
inline std::size_t secondPlace(std::uint32_t h) { return (h >> 16) % Memo::kSize; }

// What operandView would take the operand for, at place `at` of the kept text; false for what the
// memo leaves to it (a flag or a scope, a built-in that keptBuiltinValue does not give).
bool planOperand(GenRun& run, std::string_view operand, std::size_t at, Memo::Operand& op) {
    char buffer[kLongestBuiltinName];
    std::string_view braced;
    if (const int code = operandBuiltin(operand, buffer, braced)) {
        if (!isKeptBuiltin(code)) return false;
        op.kind = Memo::Builtin;
        op.index = static_cast<std::int16_t>(code);
        return true;
    }
    if (const int entry = stringMacroEntry(run.userMacros, operand)) {
        op.kind = Memo::StringMacro;
        op.index = static_cast<std::int16_t>(entry - 1);
        return true;
    }
    for (char c : operand)
        if (c == '?' || c == '.') return false;
    if (const int entry = booleanMacroEntry(run.userMacros, operand)) {
        op.kind = Memo::BooleanMacro;
        op.index = static_cast<std::int16_t>(entry - 1);
        return true;
    }
    op.kind = Memo::Literal;
    op.from = static_cast<std::uint8_t>(at);
    op.length = static_cast<std::uint8_t>(operand.size());
    op.number = parseReal(operand, op.value);
    return true;
}

// An operand's text now, and whether it is a number (of value); false when the memo cannot give it.
bool operandNow(GenRun& run, const Memo::Entry& e, const Memo::Operand& op, std::string_view& text, bool& number,
                double& value) {
    switch (op.kind) {
        case Memo::Literal:
            text = std::string_view(e.text + op.from, op.length);
            number = op.number;
            value = op.value;
            return true;
        case Memo::StringMacro: text = run.userMacros.strings[std::size_t(op.index)].value; break;
        case Memo::BooleanMacro: text = run.userMacros.booleans[std::size_t(op.index)].value ? "TRUE" : "FALSE"; break;
        case Memo::Builtin: {
            const std::string* v = keptBuiltinValue(run, op.index);
            if (!v) return false;
            text = *v;
            break;
        }
    }
    number = parseReal(text, value);
    return true;
}

// compareOperands' comparison of two operand texts by the one sign the condition holds.
bool compared(Memo::Plan plan, std::string_view left, bool leftNumber, double a, std::string_view right,
              bool rightNumber, double b) {
    const int order = leftNumber && rightNumber ? (a < b ? -1 : (a > b ? 1 : 0)) : compareUpper(left, right);
    return plan == Memo::Less ? order < 0 : (plan == Memo::Greater ? order > 0 : order == 0);
}

// What the kept text is: one comparison, "LEFT=RIGHT" with its closing ">>", taken as the whole
// way takes it, or WholeWay.
void planCondition(GenRun& run, Memo::Entry& e) {
    e.plan = Memo::WholeWay;
    e.answer = -1;
    const std::string_view text(e.text, e.length);
    std::string_view cond = text;
    if (const std::size_t close = text.find(">>"); close != std::string_view::npos) {
        if (close + 2 != text.size()) return;
        cond = text.substr(0, close);
    }
    const std::string_view t = trimTrailing(trimLeading(cond));
    if (negatingNot(t) != 0) return;
    std::size_t split = 0;
    int signs = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == '=' || t[i] == '<' || t[i] == '>') ++signs, split = i;
    if (signs != 1) return;
    const std::string_view left = trimTrailing(t.substr(0, split)), right = trimLeading(t.substr(split + 1));
    if (!planOperand(run, left, std::size_t(left.data() - e.text), e.left) ||
        !planOperand(run, right, std::size_t(right.data() - e.text), e.right))
        return;
    e.plan = t[split] == '=' ? Memo::Equal : (t[split] == '<' ? Memo::Less : Memo::Greater);
    if (e.left.kind == Memo::Literal && e.right.kind == Memo::Literal)
        e.answer = compared(e.plan, std::string_view(e.text + e.left.from, e.left.length), e.left.number,
                            e.left.value, std::string_view(e.text + e.right.from, e.right.length), e.right.number,
                            e.right.value)
                       ? 1
                       : 0;
}

// The memo's entry for a text of 1 to kLongest characters. A text not kept goes into its first
// place (after the memo is emptied if the tables' names have changed since it was filled); the
// text there moves to its own second place.
Memo::Entry& keptCondition(GenRun& run, std::string_view text) {
    Memo& memo = run.conditionMemo;
    if (memo.generation != run.userMacros.generation) {
        for (Memo::Entry& e : memo.entry) e.length = 0;
        memo.generation = run.userMacros.generation;
    }
    const std::uint32_t h = endsHash(text);
    const std::size_t n = text.size();
    auto holds = [&](const Memo::Entry& e) {
        return e.length == n && e.hash == h && sameText(e.text, text.data(), n);
    };
    Memo::Entry* e = &memo.entry[firstPlace(h)];
    if (!holds(*e)) {
        e = &memo.entry[secondPlace(h)];
        if (!holds(*e)) {
            e = &memo.entry[firstPlace(h)];
            if (e->length != 0) {
                if (const std::size_t to = secondPlace(e->hash); to != firstPlace(h)) memo.entry[to] = *e;
            }
            std::memcpy(e->text, text.data(), n);
            e->length = static_cast<std::uint8_t>(n);
            e->hash = h;
            planCondition(run, *e);
        }
    }
    return *e;
}

// The memo's answer for a text of 1 to kLongest characters: 0 or 1, -1 for the whole way.
int memoAnswer(GenRun& run, std::string_view text) {
    const Memo::Entry* e = &keptCondition(run, text);
    if (e->plan == Memo::WholeWay) return -1;
    if (e->answer >= 0) return e->answer;
    std::string_view left, right;
    bool leftNumber = false, rightNumber = false;
    double a = 0, b = 0;
    if (!operandNow(run, *e, e->left, left, leftNumber, a) || !operandNow(run, *e, e->right, right, rightNumber, b))
        return -1;
    return compared(e->plan, left, leftNumber, a, right, rightNumber, b) ? 1 : 0;
}

}  // namespace

int fixedConditionAnswer(GenRun& run, std::string_view text) {
    if (!run.conditionMemo.on || text.empty() || text.size() > Memo::kLongest) return -1;
    const Memo::Entry& e = keptCondition(run, text);
    return e.plan == Memo::WholeWay ? -1 : e.answer;
}

namespace {

// evaluateCondition without an answer known beforehand.
[[gnu::noinline]] bool evaluated(GenRun& run, std::string_view text) {
    // The usual condition is one comparison asked for on every pass of a loop: from the memo.
    if (run.conditionMemo.on && !text.empty() && text.size() <= Memo::kLongest)
        if (const int answer = memoAnswer(run, text); answer >= 0) return answer != 0;
    return wholeWay(run, text);
}

}  // namespace

bool evaluateCondition(GenRun& run, std::string_view text) {
    Memo& memo = run.conditionMemo;
    if (text.data() == memo.knownText && text.size() == memo.knownLength) return memo.knownAnswer;
    return evaluated(run, text);
}

}  // namespace vantor
