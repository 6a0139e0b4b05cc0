// The field and screen macros of a loop body come from kept texts, and the usual condition of one
// comparison from a memo of what its operands are. Whatever changes in between (the field, the
// screen, the offsets, the loops, the macros), both must give what making the value or evaluating
// the condition the whole way gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generator/core/builtin_macros.h"
#include "generator/core/conditions.h"
#include "generator/core/directives.h"
#include "generator/core/gen_run.h"
#include "generator/core/run.h"
#include "generator/screendata/compiled_screen.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "test_builtins_fixture.h"
#include "test_engine_fixture.h"
#include "test_screen_fixture.h"
#include "tests/common/test_support.h"
#include "tests/generator/headless_run.h"

namespace vantor {
namespace {

using testing::RunFixture;

// Letters that share their low five bits, so that a kept letter must be told from its neighbours.
constexpr char kTypes[] = {'S', 's', '3', 'I', 'R', 'L', 'D', 'M', 'G', 'B', 'C', '\0', '\xd3'};

class KeptValues : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        for (const char* name : {"CUST", "ORDERS", "X"}) addScreen(name);
        run.screens.current.index = 1;
        run.screens.current.name = "CUST";
        // Field records with names of their own, so that the record read for a field shows.
        for (int p = 0; p < 40; ++p) {
            FieldRecord r;
            r.name = "REC" + std::to_string(p);
            r.typeText = "T";
            std::uint8_t bytes[kRecordSize] = {};
            encodeFieldRecord(r, bytes);
            keepRecord(run.screens.compiled, bytes);
        }
        for (int i = 0; i < 6; ++i) nodes.push_back(run.fieldCursor = newFieldNode(run.screens.fields, i + 1, 2 * i + 1));
    }

    void changeNode(std::mt19937& rng, FieldNode& f) {
        switch (rng() % 5) {
        case 0: f.type = kTypes[rng() % std::size(kTypes)]; break;
        case 1: f.row = static_cast<std::uint8_t>(rng() % 256); break;
        case 2: f.column = static_cast<std::uint8_t>(rng() % 256); break;
        case 3: f.length = static_cast<std::uint8_t>(rng() % 256); break;
        default: f.decimals = static_cast<std::uint8_t>(rng() % 256); break;
        }
    }

    // One change of what the values are made from.
    void step(std::mt19937& rng) {
        ScreenData& sd = run.screens;
        switch (rng() % 11) {
        case 0: run.fieldCursor = rng() % 7 == 0 ? kNoNode : nodes[rng() % nodes.size()]; break;
        case 1:
        case 2:
            if (run.fieldCursor != kNoNode) changeNode(rng, sd.fields.node[std::size_t(run.fieldCursor)]);
            break;
        case 3: run.currentField = static_cast<int>(rng() % 300) - 3; break;
        case 4: {
            // UPPERLEFT as the directive sets it, or offsets out to where numbers are negative or long.
            const int extreme[] = {0, -32767, 32767, 200, -200};
            if (rng() % 2) {
                run.rowOffset = extreme[rng() % 5];
                run.colOffset = extreme[rng() % 5];
            } else {
                std::string token = "<<UPPERLEFT " + std::to_string(rng() % 30) + "," + std::to_string(rng() % 90) + ">>";
                std::string rest;
                TokenPlace place{token, rest, 2, 0};
                dispatchToken(run, place);
            }
            break;
        }
        case 5:
            sd.current.index = static_cast<int>(rng() % 6) - 1;
            sd.current.name = sd.table.entry[std::size_t(std::clamp(sd.current.index, 1, 3))].name;
            sd.current.fieldTotal = static_cast<std::uint8_t>(rng() % 256);
            break;
        case 6: sd.table.count = static_cast<int>(rng() % 4); break;
        case 7:
            sd.compiled.header.language = static_cast<std::uint16_t>(rng() % 7);
            sd.compiled.header.dbfTotal = static_cast<std::uint16_t>(rng() % 300);
            break;
        case 8:
            if (run.loops.depth < kMaxLoops && rng() % 3 != 0) {
                LoopRecord& r = run.loops.records[run.loops.depth++];
                r.kind = " SFR"[rng() % 4];
                r.pass = static_cast<int>(rng() % 400) + 1;
            } else if (run.loops.depth > 0) {
                --run.loops.depth;
            }
            break;
        case 9:
            if (run.loops.depth > 0) ++run.loops.records[run.loops.depth - 1].pass;
            break;
        default: sd.table.entry[1 + rng() % 3].name = std::string(rng() % 16, char('A' + rng() % 26)); break;
        }
    }

    std::vector<std::int16_t> nodes;
};

// Every macro expandBuiltin makes besides those that read the clock, end the run or take a token.
bool comparable(int code) {
    return !isFixedTokenDirective(code) && code != kStopCode && code != kListWithCode &&
           builtinName(code) != "{{SYSTIME}}" && builtinName(code) != "{{SYSDATE}}";
}

TEST_F(KeptValues, KeptTextsAreWhatExpandingGivesAfterAnyChange) {
    std::mt19937 rng(11);
    int kept = 0;
    for (int n = 0; n < 4000; ++n) {
        step(rng);
        // The codes in an order of their own each time, some twice, so that kept texts are taken again.
        for (int k = 0; k < 12; ++k) {
            const int code = 10 + static_cast<int>(rng() % (kBuiltinCount - 9));
            if (!comparable(code)) continue;
            const std::string* text = keptBuiltinValue(run, code);
            ASSERT_EQ(text != nullptr, isKeptBuiltin(code)) << builtinName(code);
            const std::string made = *builtinValueText(run, code);
            if (text) {
                const std::string got = *text;
                const long record = run.screens.record.keptFrom;
                // Expanding reads the same field record: nothing the kept way left behind differs.
                ASSERT_EQ(got, expandBuiltin(run, code)) << builtinName(code) << " at step " << n;
                ASSERT_EQ(record, run.screens.record.keptFrom) << builtinName(code) << " at step " << n;
                ++kept;
            }
            ASSERT_EQ(made, expandBuiltin(run, code)) << builtinName(code) << " at step " << n;
        }
    }
    EXPECT_GT(kept, 0);
    // Switched off, nothing is kept and every value is made.
    run.builtinValues.on = false;
    for (int code = 10; code <= kBuiltinCount; ++code) {
        if (!comparable(code)) continue;
        EXPECT_EQ(keptBuiltinValue(run, code), nullptr) << builtinName(code);
        EXPECT_EQ(*builtinValueText(run, code), expandBuiltin(run, code)) << builtinName(code);
    }
}

// The short way of the line processor gives the kept text and marks the line as dispatching does.
TEST_F(KeptValues, PlainMacroValueGivesTheKeptTextWithTheLineFlags) {
    run.fieldCursor = nodes[2];
    run.screens.fields.node[std::size_t(nodes[2])].type = 'D';
    for (const char* token : {"{{TYPE}}", "{{type}}", "{{LIN}}", "{{FLDNAME}}", "{{SCRNAME}}", "{{TPLNAME}}"}) {
        run.out.directiveFlag = run.out.lineEndFlag = false;
        const std::string* value = plainMacroValue(run, token);
        ASSERT_NE(value, nullptr) << token;
        EXPECT_TRUE(run.out.directiveFlag && run.out.lineEndFlag) << token;
        EXPECT_EQ(*value, expandBuiltin(run, findBuiltin(upperCase(token)))) << token;
    }
    EXPECT_EQ(*plainMacroValue(run, "{{TYPE}}"), "D");
}

class KeptConditions : public KeptValues {};

// The conditions a template asks for: one comparison of two operands of each kind, and the kinds
// the memo leaves to the whole way.
const char* const kConditions[] = {
    " S=S>>", " I=S>>", "s=S>>", "S<T>>", "T>S>>", "10=10.0>>", "9<10>>", "9>10>>", " -1 < 0 >>", "1e3=1000>>",
    "X=5>>", "5=X>>", "X<10>>", "X>A>>", "N=NOTES>>", "NOTES=N>>", "B=TRUE>>", "TRUE=B>>", "B=FALSE>>",
    "TYPE=S>>", "S=TYPE>>", "TYPE=TYPE>>", "LENGTH=9>>", "LENGTH<10>>", "LIN>2>>", "COL=LIN>>", "FLDNAME=REC5>>",
    "SCRNAME=CUST>>", "SCRTOTAL=3>>", "COUNT>1>>", "FLDNUM=X>>", "DECIMALS=0>>", "TRUE?=TRUE>>",
    "LINENUM=0>>", "TPLNAME=MAIN.TPL>>", "PICTURE=>>", "NOT S=S>>", "S=S AND T=T>>", "A=B=C>>", "A==A>>",
    "=>>", "=S>>", "S=>>", "STRING?>>", "STRING?=TRUE>>", "B>>", "X.FLD=5>>", "TYPE.FLD=S>>", "S=S>>X",
    " S = S >>", "S=S", "UNDEFINED=UNDEFINED>>", "ANNOTATE=ANNOTATE>>", "NOTE=NOTE>>", "Q=1>>", "1=Q>>",
    "ABCDEFGHIJKLMNOPQ=1>>", "ABCDEFGHIJKLMNO=ABCDEFGHIJKLMNO>>", "LONGER THAN THE MEMO KEEPS, FAR LONGER=1>>",
    "\xe9=\xc9>>", "a=A>>", "YES?=TRUE>>",
};

TEST_F(KeptConditions, MemoAnswersAreTheWholeWaysAfterAnyChange) {
    std::mt19937 rng(23);
    defineStringMacro(run.userMacros, "X", "5");
    defineStringMacro(run.userMacros, "N", "NOTES");
    defineBooleanMacro(run.userMacros, "B", true);
    const char* const names[] = {"X", "N", "B", "Q", "S", "A", "TYPE", "NOTES"};
    for (int n = 0; n < 1500; ++n) {
        step(rng);
        // The macros: values set again (the tables' names stay), names taken, freed or moved
        // between the tables (the operands change what they are).
        const std::string name = names[rng() % std::size(names)];
        switch (rng() % 6) {
        case 0: setStringMacro(run, name, std::to_string(static_cast<int>(rng() % 30) - 5)); break;
        case 1: setStringMacro(run, name, rng() % 2 ? "S" : "notes"); break;
        case 2: setBooleanMacro(run, name, rng() % 2 != 0); break;
        case 3: removeStringMacro(run.userMacros, name), removeBooleanMacro(run.userMacros, name); break;
        default: break;
        }
        for (int k = 0; k < 8; ++k) {
            const std::string text = kConditions[rng() % std::size(kConditions)];
            run.conditionMemo.on = true;
            const std::size_t before = records().size();
            const bool memo = evaluateCondition(run, text);
            const bool again = evaluateCondition(run, text);
            const std::size_t written = records().size() - before;
            run.conditionMemo.on = false;
            const bool whole = evaluateCondition(run, text);
            ASSERT_EQ(memo, whole) << text << " at step " << n;
            ASSERT_EQ(again, whole) << text << " at step " << n;
            // The same warnings ("Variable not found"), twice for the two asks.
            ASSERT_EQ(written, 2 * (records().size() - before - written)) << text << " at step " << n;
        }
    }
}

// An answer the caller already holds is taken for that very text only (the same place and length).
TEST_F(KeptConditions, KnownAnswerHoldsForThatTextOnly) {
    const std::string text = "S=T>>", copy = text;
    ConditionMemo& memo = run.conditionMemo;
    memo.knownText = text.data();
    memo.knownLength = text.size();
    memo.knownAnswer = true;
    EXPECT_TRUE(evaluateCondition(run, text));
    EXPECT_FALSE(evaluateCondition(run, copy));
    EXPECT_FALSE(evaluateCondition(run, std::string_view(text).substr(0, 3)));  // "S=T"
    memo.knownText = nullptr;
    EXPECT_FALSE(evaluateCondition(run, text));
}

// A directive token met again does what the whole analysis of it does: the keyword's argument
// upper-cased where the directive reads it so, as written where it keeps the case, and the line
// flags of a fixed token.
TEST(KeptDirectives, TokensMetAgainDoWhatTheWholeAnalysisDoes) {
    const char* const tokens[] = {
        "<<SET A=Bb>>", "<<set k=1>>", "<<add k 2>>", "<<ADD K 3>>", "<<Sub k 1>>", "<<mul K 5>>",
        "<<UPPERLEFT 3,4>>", "<<upperleft 5 , 6>>", "<<NOFEED>>", "<<FEED>>", "<<nofeed>>", "<<  FEED  >>",
        "<<DELIMITER=;;>>", "<<DELIMITER>>", "<<INDENT 4>>", "<<indent off>>", "<<AUTO 10,5>>", "<<auto off>>",
        "<<CLEAR A>>", "<<clear nothere>>", "<<WARNING Hello There>>", "<<set a=TRUE>>", "<<+>>",
        "<<SET LONGERNAMEXYZ=12345678901234567890123456>>", "<<NOTAKEYWORD>>", "<<ENDIFX>>", "<<Set v={{x}}>>",
    };
    testing::EngineRun memo, whole;
    whole.run->directiveMemo.on = false;
    memo.run->templatePath = whole.run->templatePath = "C:\\TPL\\T.TPL";  // as the warnings name it
    auto state = [](testing::EngineRun& e, const std::string& token, const std::string& rest) {
        const GenRun& r = *e.run;
        const OutputState& o = r.out;
        std::string s = token + "|" + rest + "|" + std::to_string(o.directiveFlag) + std::to_string(o.lineEndFlag) +
                        std::to_string(o.noFeed) + std::to_string(o.join) + std::to_string(o.numbering) + "|" +
                        o.delimiter + "|" + o.indentation + "|" + std::to_string(o.lineCounter) + "," +
                        std::to_string(o.lineStep) + "|" + std::to_string(r.rowOffset) + "," +
                        std::to_string(r.colOffset) + "|" + r.pendingMessages + e.messages();
        for (const char* name : {"A", "K", "V", "LONGERNAMEXYZ"})
            if (const std::string* v = stringMacroValue(r.userMacros, name)) s += std::string("|") + name + "=" + *v;
        return s;
    };
    for (int round = 0; round < 3; ++round) {
        for (const char* t : tokens) {
            std::string results[2];
            int k = 0;
            for (testing::EngineRun* e : {&memo, &whole}) {
                std::string token = t, rest = " rest";
                TokenPlace place{token, rest, 7, 0};
                e->run->out.directiveFlag = e->run->out.lineEndFlag = false;
                const int stop = e->stopCode([&] { dispatchToken(*e->run, place); });
                results[k++] = std::to_string(stop) + "|" + state(*e, token, rest);
            }
            EXPECT_EQ(results[0], results[1]) << t << " in round " << round;
        }
    }
}

// One token memo answers for macro and directive tokens alike: over a random sequence of tokens,
// with the macro tables changing between them, a run with the memo gives every token the value,
// the line flags, the IF depth and the reader position of a run that analyses every token.
TEST(KeptDirectives, OneMemoForEveryTokenFollowsTheMacroTables) {
    const char* const tokens[] = {
        "{{X}}", "{{x}}", "{{S}}", "{{B}}", "{{TYPE}}", "{{LIN}}", "{{NOSUCH}}", "{{ X }}", "{{ABCDEFGHIJKLMNO}}",
        "<<IF S=S>>", "<<IF C=S>>", "<<if s=s>>", "<<IF X=5>>", "<<IF B=TRUE>>", "<<IF 1<2>>", "<<IF 2<1>>",
        "<<IF ABCDEFGHIJKLMNOPQRSTUVWXYZ=ABCDEFGHIJKLMNOPQRSTUVWXYZ>>",
        "<<IF ABCDEFGHIJKLMNOPQRSTUVWXYZ=ABCDEFGHIJKLMNOPQRSTUVWXYX>>",
        // (Longer than 16 and told apart only by a byte in the middle.)
        "<<IF 12345678=12345678>>", "<<IF 12349678=12345678>>",
        "<<ENDIF>>", "<<NOFEED>>", "<<FEED>>", "<<SET S=C>>", "<<SET S=S>>", "<<CLEAR S>>", "<<SET X=5>>",
        "<<SET X=7>>", "<<CLEAR X>>", "<<SET B=TRUE>>", "<<CLEAR B>>", "<<SET C=S>>", "<<CLEAR C>>",
        "<<SET ABCDEFGHIJKLMNO=1>>", "<<CLEAR ABCDEFGHIJKLMNO>>",
    };
    testing::EngineRun memo, whole;
    whole.run->directiveMemo.on = false;
    // A false IF passes over its branch: the next line closes it.
    std::vector<std::string> lines(3000, "<<ENDIF>>");
    for (testing::EngineRun* e : {&memo, &whole}) {
        e->openTemplate(testing::crlfLines(lines));
        e->run->templatePath = "C:\\TPL\\T.TPL";
    }
    std::mt19937 rng(7);
    for (int n = 0; n < 2500; ++n) {
        const std::string t = tokens[rng() % std::size(tokens)];
        std::string results[2];
        int k = 0;
        for (testing::EngineRun* e : {&memo, &whole}) {
            GenRun& r = *e->run;
            std::string token = t, rest = "";
            TokenPlace place{token, rest, 2, 0};
            r.out.directiveFlag = r.out.lineEndFlag = false;
            const std::string* value = t.starts_with("{{") ? plainMacroValue(r, t) : nullptr;
            const std::string quick = value ? *value : "-";
            const int stop = e->stopCode([&] { dispatchToken(r, place); });
            // (An IF's answer is handed on for its own condition only: one that ran leaves none behind.)
            if (stop == -1 && upperCase(t).starts_with("<<IF")) {
                ASSERT_EQ(r.conditionMemo.knownText, nullptr) << t;
            }
            results[k++] = std::to_string(stop) + "|" + quick + "|" + token + "|" + rest + "|" +
                           std::to_string(r.out.directiveFlag) + std::to_string(r.out.lineEndFlag) +
                           std::to_string(r.out.noFeed) + "|" + std::to_string(r.depths.ifDepth) + "|" +
                           std::to_string(r.reader.offset) + "|" + r.pendingMessages + e->messages();
        }
        ASSERT_EQ(results[0], results[1]) << t << " at step " << n;
    }
}

// Whole runs over screens: the output, the work files and every screen frame are those of a run
// that makes every value, evaluates every condition and analyses every directive token the whole
// way.
namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;
using testing::FieldPlan;

struct Outcome {
    int code = 0;
    std::string output, messages, screens, log;
};

Outcome wholeRun(const fs::path& root, const std::string& main, const std::vector<std::string>& atrs, bool kept) {
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    std::vector<std::string> screens;
    for (std::size_t i = 0; i < atrs.size(); ++i) screens.push_back("SCR" + std::to_string(i + 1));
    writeFile(root / "work" / "VNTRC.GIF",
              test::interfaceFileText((root / "out").string(), (root / "tpl").string(), (root / "scr").string(), screens));
    writeFile(root / "tpl" / "MAIN.TPL", main);
    for (std::size_t i = 0; i < atrs.size(); ++i) writeFile(root / "scr" / ("SCR" + std::to_string(i + 1) + ".ATR"), atrs[i]);
    fs::create_directories(root / "out");
    const fs::path log = root / "screen.log";
    Outcome o;
    o.code = test::runGeneratorHeadless((root / "work").string(), "", false, log.string(), [&](GenRun& r) {
        r.builtinValues.on = r.conditionMemo.on = r.directiveMemo.on = kept;
    });
    o.output = readFile(root / "out" / "OUT.TXT");
    o.messages = readFile(root / "work" / "qde$$$$$.tmp");
    o.screens = readFile(root / "work" / "qdp$$$$$.tmp");
    o.log = readFile(log);
    return o;
}

std::string crlfText(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Field f of screen s at a random row, of a random length and one of the types.
FieldPlan randomField(std::mt19937& rng, int s, int f, std::string_view types) {
    FieldPlan p;
    p.row = 1 + static_cast<int>(rng() % 24);
    p.col = 1 + 10 * f;
    p.len = 1 + static_cast<int>(rng() % 12);
    p.name = "F" + std::to_string(s) + std::to_string(f);
    p.type = std::string(1, types[rng() % types.size()]);
    return p;
}

TEST(KeptRuns, RunsOverScreensGiveWhatTheWholeWayGives) {
    char tmpl[] = "/tmp/vantor-kept-XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    const std::vector<std::string> templates = {
        crlfText({"<<BEGIN>>", "{{SCRNAME}} {{FLDNAME}} {{TYPE}} {{LIN}}", "<<FOR EACH SCR>>",
                  "Screen {{SCRNAME}} {{SCRNUM}} has {{FLDTOTAL}} of {{SCRTOTAL}}", "<<FOR EACH FLD>>",
                  "field {{FLDNAME}} {{TYPE}} {{LENGTH}} {{LIN}} {{COL}} {{DECIMALS}} {{FLDNUM}} {{COUNT}}",
                  "<<IF {{TYPE}}=S>>", "  string {{FLDNAME}}", "<<ELSE>>", "  other {{type}}", "<<ENDIF>>",
                  "<<IF LENGTH<10>>short<<ENDIF>><<IF {{LIN}}>3>>low<<ENDIF>>", "<<ENDFOR>>", "<<UPPERLEFT 3,7>>",
                  "<<ENDFOR>>", "after {{LIN}} {{COL}} {{FLDNAME}}"}),
        crlfText({"<<BEGIN>>", "<<SET S=I>>", "<<SET K=0>>", "<<FOR EACH SCR>>", "<<FOR EACH FLD WITH TYPE=S>>",
                  "{{FLDNAME}} {{K}} <<IF {{TYPE}}=S>>s<<ENDIF>> <<IF S=I>>si<<ENDIF>>", "<<ADD K 1>>",
                  "<<IF K=3>>", "<<CLEAR S>>", "<<SET T=TRUE>>", "<<ENDIF>>", "<<IF T=TRUE>>t {{K}}<<ENDIF>>",
                  "<<IF NOT {{TYPE}}=S>>not<<ENDIF>><<IF STRING?>>flag<<ENDIF>>", "<<ENDFOR>>",
                  "<<FOR EACH FLD WITH LENGTH>4>>{{FLDNAME}}={{LENGTH}}<<ENDFOR>>", "<<ENDFOR>>",
                  "<<FOR SCR=2>>{{SCRNAME}}<<FOR FLD=2>>[{{FLDNAME}} {{TYPE}}]<<ENDFOR>><<ENDFOR>>",
                  "<<REPEAT>>{{COUNT}}<<UNTIL {{COUNT}}>3>>"}),
        // Directive tokens as the memo of directive tokens meets them: cases, blanks, comments,
        // fixed tokens and keywords in one loop body, tokens that differ only in their middle.
        crlfText({"<<BEGIN>>", "<<FOR EACH SCR>>", "<<for each fld>>", "<<if {{type}}=s>>lower<<endif>>",
                  "<< IF {{TYPE}} = S >>blank<< ENDIF >>", "<<IF {{FLDNAME}}=F00>>first<<ELSE>>rest<<ENDIF>>",
                  "<<IF {{LENGTH}}>5>>", "long {{LENGTH}}", "<<ELSE>>", "<<IF {{LIN}}<12>>top<<ENDIF>>", "<<ENDIF>>",
                  "<<* a comment <<IF X=Y>> {{TYPE}} *>>after <<NOFEED>>nf<<FEED>>",
                  "<<IF ABCDEFGHIJKLMNOPQRSTUVWXYZ{{TYPE}}ABCDEFGHIJKLMNOPQRSTUVWXYZ=X>>x<<ENDIF>>",
                  "<<SET V={{TYPE}}>><<IF V=S>>v<<ENDIF>><<CLEAR V>><<DELIMITER=;>>{{LENGTH}}<<DELIMITER>>",
                  "<<EndFor>>", "<<ENDFOR >>"}),
    };
    std::mt19937 rng(3);
    for (int shape = 0; shape < 8; ++shape) {
        std::vector<std::string> atrs;
        const int screens = 1 + static_cast<int>(rng() % 3);
        for (int s = 0; s < screens; ++s) {
            std::vector<FieldPlan> fields;
            const int count = static_cast<int>(rng() % 6);
            for (int f = 0; f < count; ++f) {
                FieldPlan p = randomField(rng, s, f, "SIRLDMGB");
                p.dec = static_cast<int>(rng() % 3);
                fields.push_back(p);
            }
            // Now and then a screen declares fewer fields than it holds.
            atrs.push_back(testing::atrText(fields, rng() % 4 == 0 ? std::max(0, count - 1) : -1));
        }
        for (const std::string& main : templates) {
            const Outcome fast = wholeRun(root, main, atrs, true);
            const Outcome slow = wholeRun(root, main, atrs, false);
            SCOPED_TRACE("shape " + std::to_string(shape));
            EXPECT_EQ(fast.code, slow.code);
            EXPECT_EQ(fast.output, slow.output);
            EXPECT_EQ(fast.messages, slow.messages);
            EXPECT_EQ(fast.screens, slow.screens);
            EXPECT_EQ(fast.log, slow.log);
            EXPECT_FALSE(fast.output.empty());
        }
    }
    fs::remove_all(root);
}

// Loop bodies made at random from macros, IFs and the directives that change what the names
// stand for (a name an IF compares becoming a macro, a macro's value set again, a reserved name),
// so that the token memo's answers (a macro's value, a built-in's way, an IF's fixed answer) are
// taken again after every kind of change.
TEST(KeptRuns, RandomLoopBodiesGiveWhatTheWholeWayGives) {
    char tmpl[] = "/tmp/vantor-kept-XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    const char* const pieces[] = {
        "{{TYPE}}", "{{type}}", "{{LIN}}", "{{LENGTH}}", "{{FLDNAME}}", "{{SCRNAME}}", "{{S}}", "{{X}}", "{{ X }}",
        "{{NOSUCH}}", "{{B}}", "{{ABCDEFGHIJKLMNO}}", " text ", "<<IF {{TYPE}}=S>>a<<ENDIF>>", "<<IF S=S>>b<<ENDIF>>",
        "<<IF C=S>>c<<ELSE>>d<<ENDIF>>", "<<IF X=5>>x<<ENDIF>>", "<<IF 5=X>>y<<ENDIF>>", "<<IF B=TRUE>>t<<ENDIF>>",
        "<<if {{lin}}>3>>l<<endif>>", "<<IF {{FLDNAME}}=F00>>f<<ENDIF>>", "<<IF {{TYPE}}={{TYPE}}>>e<<ENDIF>>",
        "<<IF ABCDEFGHIJKLMNO=ABCDEFGHIJKLMNO>>g<<ENDIF>>", "<<SET S=C>>", "<<SET S=S>>", "<<CLEAR S>>",
        "<<SET X=5>>", "<<SET X=6>>", "<<CLEAR X>>", "<<SET B=TRUE>>", "<<SET B=FALSE>>", "<<CLEAR B>>",
        "<<SET C=S>>", "<<CLEAR C>>", "<<SET TYPE=1>>", "<<SET ABCDEFGHIJKLMNO=x>>", "<<CLEAR ABCDEFGHIJKLMNO>>",
        "<<NOFEED>>", "<<FEED>>", "<<IF NOT S=S>>n<<ENDIF>>",
    };
    std::mt19937 rng(41);
    for (int shape = 0; shape < 6; ++shape) {
        std::vector<std::string> lines = {"<<BEGIN>>", "<<FOR EACH SCR>>", "<<FOR EACH FLD>>"};
        const int bodyLines = 3 + static_cast<int>(rng() % 6);
        for (int l = 0; l < bodyLines; ++l) {
            std::string line;
            const int count = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < count; ++k) line += pieces[rng() % std::size(pieces)];
            lines.push_back(line);
        }
        lines.insert(lines.end(), {"<<ENDFOR>>", "<<ENDFOR>>", "{{S}} {{X}} {{TYPE}}"});
        const std::string main = crlfText(lines);
        std::vector<std::string> atrs;
        for (int s = 0; s < 2; ++s) {
            std::vector<FieldPlan> fields;
            for (int f = 0; f < 4; ++f) fields.push_back(randomField(rng, s, f, "SIRC"));
            atrs.push_back(testing::atrText(fields, -1));
        }
        const Outcome fast = wholeRun(root, main, atrs, true);
        const Outcome slow = wholeRun(root, main, atrs, false);
        SCOPED_TRACE(main);
        EXPECT_EQ(fast.code, slow.code);
        EXPECT_EQ(fast.output, slow.output);
        EXPECT_EQ(fast.messages, slow.messages);
        EXPECT_EQ(fast.screens, slow.screens);
        EXPECT_EQ(fast.log, slow.log);
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace vantor
