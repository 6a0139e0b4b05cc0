// A skip done again from the memo (of a branch, or of the rest of a loop) must leave everything
// where scanning leaves it: the reader (blocks, marks, the bar), the depths, the ELSE flags, the
// FOR EACH stack, the loop record given back, the line flags and any fatal error. Here the same
// places of random nests of blocks, broken ones among them, are skipped many times with varying
// books, and whole runs loop over such nests, once with the memo and once without.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "generator/core/run.h"
#include "generator/flow/block_stacks.h"
#include "generator/flow/skip_scan.h"
#include "platform/machine.h"
#include "test_engine_fixture.h"
#include "test_screen_fixture.h"
#include "tests/common/test_support.h"
#include "tests/generator/headless_run.h"

namespace vantor {
namespace {

using testing::EngineRun;

// Spellings of the block directives, the accepted ones and some that count as nothing.
const char* const kIfs[] = {"<<IF A>>", "<<if b=1>>"};
const char* const kElses[] = {"<<ELSE>>", "<< else >>", "<<ELSE>>", "<<ELSE X>>"};
const char* const kEndifs[] = {"<<ENDIF>>", "<< ENDIF >>", "<<endif>>", "<<ENDIF>>", "<<ENDIF X>>"};
const char* const kOthers[] = {"text ", "{{FLDNAME}}", " <<SET X 1>>", "<<ENDIF", "a < b > c", "*> ", "  ", "<<LOOP>>"};

// Tokens of a nest of blocks: IF with or without ELSE, FOR, REPEAT, comments and text.
void someBlocks(std::mt19937& rng, int depth, std::vector<std::string>& tokens) {
    const int items = static_cast<int>(rng() % 4);
    for (int i = 0; i < items; ++i) {
        const unsigned kind = depth >= 4 ? 0 : rng() % 14;
        if (kind <= 2 || kind >= 10) {
            tokens.push_back(kOthers[rng() % std::size(kOthers)]);
        } else if (kind <= 6) {
            tokens.push_back(kIfs[rng() % std::size(kIfs)]);
            someBlocks(rng, depth + 1, tokens);
            if (rng() % 2) {
                tokens.push_back(kElses[rng() % std::size(kElses)]);
                someBlocks(rng, depth + 1, tokens);
            }
            tokens.push_back(kEndifs[rng() % std::size(kEndifs)]);
        } else if (kind == 7) {
            tokens.push_back(rng() % 2 ? "<<FOR EACH SCR>>" : "<<FOR FLD=2>>");
            someBlocks(rng, depth + 1, tokens);
            tokens.push_back("<<ENDFOR>>");
        } else if (kind == 8) {
            tokens.push_back("<<REPEAT>>");
            someBlocks(rng, depth + 1, tokens);
            tokens.push_back("<<UNTIL Q>>");
        } else {
            tokens.push_back("<<*");
            tokens.push_back(kEndifs[rng() % std::size(kEndifs)]);
            tokens.push_back("*>>");
        }
    }
}

// A template: twice the branch of an IF (nested blocks, then the ENDIF or ELSE that ends it), text
// and mostly the closer of a loop; one in four is broken (a directive lost, doubled or out of place).
std::string someTemplate(std::mt19937& rng) {
    std::vector<std::string> tokens;
    for (int part = 0; part < 2; ++part) {
        tokens.push_back(kIfs[rng() % 2]);
        someBlocks(rng, 1, tokens);
        if (rng() % 3 == 0) {
            tokens.push_back("<<ELSE>>");
            someBlocks(rng, 1, tokens);
        }
        tokens.push_back("<<ENDIF>>");
        tokens.push_back("text ");
        if (rng() % 3) tokens.push_back(rng() % 2 ? "<<ENDFOR>>" : "<<UNTIL Q>>");
    }
    if (rng() % 4 == 0) {
        const std::size_t at = rng() % tokens.size();
        switch (rng() % 3) {
        case 0: tokens.erase(tokens.begin() + static_cast<long>(at)); break;
        case 1: tokens.insert(tokens.begin() + static_cast<long>(at), tokens[at]); break;
        default: std::swap(tokens[at], tokens[rng() % tokens.size()]); break;
        }
    }
    std::string t;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        t += tokens[i];
        // Lines of one token or of several; now and then a long line, a lone CR or LF, or lines
        // enough to run on over blocks of the reader.
        const unsigned cut = rng() % 12;
        if (cut == 0) t += std::string(240 + rng() % 20, 'l');
        if (cut == 1) t += rng() % 2 ? "\r" : "\n";
        if (rng() % 16 == 0)
            for (int k = 0; k < 40; ++k) t += std::string(rng() % 90, 'f') + (k % 7 ? "\r\n" : "\r");
        if (cut < 7 && (i + 1 < tokens.size() || rng() % 5)) t += "\r\n";
    }
    return t;
}

// Where skips begin: right after the IF, ELSE, LOOP and loop directives (as the engine starts
// them), and a few other places.
std::vector<std::size_t> skipStarts(const std::string& t, std::mt19937& rng) {
    std::vector<std::size_t> starts;
    for (const char* opener :
         {"<<IF A>>", "<<if b=1>>", "<<ELSE>>", "<< else >>", "<<LOOP>>", "<<FOR EACH SCR>>", "<<REPEAT>>", "text "})
        for (std::size_t at = t.find(opener); at != std::string::npos; at = t.find(opener, at + 1))
            starts.push_back(at + std::strlen(opener));
    for (int i = 0; i < 2; ++i) starts.push_back(rng() % (t.size() + 1));
    std::shuffle(starts.begin(), starts.end(), rng);
    if (starts.size() > 3) starts.resize(3);
    starts.push_back(0);  // before whole blocks, as a loop is left from its start
    return starts;
}

// The books one skip begins with.
struct Trial {
    int scanner;  // 0: skipBranch; 1 + consumeCloser + 2 * trackIfDepth: leaveLoop
    std::size_t start;
    bool arriveByLine;  // the line read and stepped back over (else a seek to the place)
    int ifDepth;
    std::uint8_t elseSeen[kMaxIfLevels + 1];
    int loops;           // open loops below the skip (16: the stack is full)
    char loopKind;
    int loopIfDepth;
    int loopIncludeLevel;  // 0: this file's; 1: an including file's
    bool atEndBefore;      // what the reader's last look for the end found
    bool included;         // the bar's label: an include file
};

Trial someTrial(std::mt19937& rng, const std::vector<std::size_t>& starts) {
    Trial t{};
    t.scanner = static_cast<int>(rng() % 2 ? 0 : 1 + rng() % 4);
    t.start = starts[rng() % starts.size()];
    t.arriveByLine = rng() % 2;
    static const int depths[] = {1, 1, 1, 1, 1, 2, 3, 3, 254, 255};
    t.ifDepth = depths[rng() % std::size(depths)];
    for (auto& f : t.elseSeen) f = rng() % 8 == 0;
    static const int loops[] = {0, 0, 1, 1, 2, 16};
    t.loops = loops[rng() % std::size(loops)];
    if (t.scanner != 0 && t.loops == 0) t.loops = 1;  // the loop being left is on top
    t.atEndBefore = rng() % 2;
    t.included = rng() % 2;
    t.loopKind = "SFR "[rng() % 4];
    t.loopIfDepth = t.ifDepth - (rng() % 5 == 0 ? -1 : static_cast<int>(rng() % 2));
    t.loopIncludeLevel = rng() % 4 == 0;
    return t;
}

// What a skip left behind.
struct Seen {
    int code = 0;
    std::string messages;
    std::int64_t offset = 0, blockOffset = 0;
    std::uint32_t block = 0, endIndex = 0, markBlock = 0, markPosition = 0;
    std::int64_t markOffset = 0;
    bool lastBlock = false, crlf = false, atEnd = false, barDue = false, barWhole = false;
    BarLabel barLabel = BarLabel::Main;
    std::uint16_t progress = 0;
    int ifDepth = 0, forDepth = 0, repeatDepth = 0;
    std::vector<std::uint8_t> elseSeen;
    std::vector<std::pair<char, int>> loops;
    char closedKind = 0;
    int closedPass = 0, closedIfDepth = 0;
    bool restOfLine = false, directiveFlag = false;
    std::string next;
    bool operator==(const Seen&) const = default;
};

// Runs the trials in order on one template; memo on or off.
// replays: the skips the memo did, of branches and of loops.
void runTrials(const std::string& text, const std::vector<Trial>& trials, bool memo, std::uint64_t (&replays)[2],
               std::vector<Seen>& seen) {
    EngineRun e;
    e.run->skipMemo.enabled = memo;
    // Written a while ago: the copy in memory is taken again when the file is opened again after a
    // stop (and with it what the memo holds).
    test::writeFile(e.run->templatePath, text);
    std::filesystem::last_write_time(e.run->templatePath,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_EQ(openReader(e.run->reader, e.run->templatePath), 0);
    loadBlock(e.run->reader);
    for (const Trial& t : trials) {
        GenRun& run = *e.run;
        TemplateReader& r = run.reader;
        if (t.arriveByLine) {
            // The line that holds the start is read, then stepped back to it as a directive does.
            const std::size_t lineStart = text.rfind("\r\n", t.start == 0 ? 0 : t.start - 1);
            const std::size_t from = lineStart == std::string::npos || t.start < 2 ? 0 : lineStart + 2;
            seek(r, ReaderMark{1, static_cast<std::uint32_t>(from + 1), 0}, true);
            std::string line;
            readLine(r, line);
            const std::int64_t rest = r.offset - (r.lineEndedByCrLf ? 2 : 0) - static_cast<std::int64_t>(t.start);
            if (rest >= 0 && rest <= 253) stepBack(r, static_cast<int>(rest) + 2);
        } else {
            seek(r, ReaderMark{1, static_cast<std::uint32_t>(t.start + 1), 0}, true);
        }
        run.depths.ifDepth = t.ifDepth;
        std::memcpy(run.elseSeen, t.elseSeen, sizeof run.elseSeen);
        run.loops.depth = 0;
        run.includes.clear();
        if (t.loopIncludeLevel) run.includes.resize(1);
        for (int i = 0; i < t.loops; ++i) {
            LoopRecord loop;
            loop.kind = t.loopKind;
            loop.ifDepthAtStart = t.loopIfDepth - (t.loops - 1 - i);
            loop.includeLevel = 0;
            loop.pass = i + 1;
            pushLoop(run, loop);
        }
        r.atEndFlag = t.atEndBefore;
        r.label = t.included ? BarLabel::Included : BarLabel::Main;
        run.out.restOfLine = run.out.directiveFlag = false;
        Seen s;
        LoopRecord closed;
        const std::uint64_t replaysBefore = run.skipMemo.replays;
        s.code = e.stopCode([&] {
            if (t.scanner == 0)
                skipBranch(run, "<<IF A>> tail");
            else
                closed = leaveLoop(run, (t.scanner - 1) % 2, (t.scanner - 1) / 2);
        });
        s.closedKind = closed.kind, s.closedPass = closed.pass, s.closedIfDepth = closed.ifDepthAtStart;
        replays[t.scanner != 0] += run.skipMemo.replays - replaysBefore;
        s.messages = e.messages();
        for (std::size_t at; (at = s.messages.find(e.dir.string())) != std::string::npos;)
            s.messages.erase(at, e.dir.string().size());
        s.offset = r.offset, s.blockOffset = r.blockOffset, s.block = r.block, s.endIndex = r.endIndex;
        s.markBlock = r.lineStart.block, s.markPosition = r.lineStart.position, s.markOffset = r.lineStart.blockOffset;
        s.lastBlock = r.lastBlock, s.crlf = r.lineEndedByCrLf, s.atEnd = r.atEndFlag, s.barDue = r.barDue;
        s.barWhole = r.barWhole, s.barLabel = r.barLabel;
        showProgressBar(r);  // (the value the bar shows is worked out when it is drawn)
        s.progress = r.progressValue;
        s.ifDepth = run.depths.ifDepth, s.forDepth = run.depths.forDepth, s.repeatDepth = run.depths.repeatDepth;
        s.elseSeen.assign(std::begin(run.elseSeen), std::end(run.elseSeen));
        for (int i = 0; i < run.loops.depth; ++i)
            s.loops.emplace_back(run.loops.records[i].kind, run.loops.records[i].ifDepthAtStart);
        s.restOfLine = run.out.restOfLine, s.directiveFlag = run.out.directiveFlag;
        if (s.code == -1) readLine(r, s.next);  // the rest of the line delivered again
        seen.push_back(s);
        if (s.code != -1) {
            // The stop closed the template: it is opened again.
            ASSERT_EQ(openReader(r, run.templatePath), 0);
            loadBlock(r);
        }
    }
}

TEST(SkipMemo, SkipsFromTheMemoLeaveWhatScanningLeaves) {
    std::mt19937 rng(11);
    std::uint64_t replays[2] = {}, unused[2] = {};
    int stops = 0;
    for (int shape = 0; shape < 300; ++shape) {
        const std::string text = someTemplate(rng);
        const std::vector<std::size_t> starts = skipStarts(text, rng);
        std::vector<Trial> trials;
        // A few skips come again and again, now and then with one of their books changed.
        std::vector<Trial> usual;
        for (int i = 0; i < 5; ++i) usual.push_back(someTrial(rng, starts));
        for (int i = 0; i < 24; ++i) {
            Trial t = usual[rng() % usual.size()];
            const Trial other = someTrial(rng, starts);
            switch (rng() % 10) {
            case 0: t.ifDepth = other.ifDepth; break;
            case 1: t.elseSeen[t.ifDepth - rng() % 2] ^= 1; break;
            case 2: t.loops = std::max(other.loops, t.scanner != 0 ? 1 : 0); break;
            case 3: t.loopIfDepth = other.loopIfDepth; break;
            case 4: t.loopKind = other.loopKind; break;
            case 5: t.loopIncludeLevel = !t.loopIncludeLevel; break;
            case 6: t.arriveByLine = !t.arriveByLine, t.atEndBefore = other.atEndBefore; break;
            case 7: t.included = !t.included; break;
            default: break;
            }
            trials.push_back(t);
        }
        std::vector<Seen> kept, scanned;
        runTrials(text, trials, true, replays, kept);
        runTrials(text, trials, false, unused, scanned);
        SCOPED_TRACE("shape " + std::to_string(shape));
        ASSERT_EQ(kept.size(), scanned.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].messages, scanned[i].messages) << "trial " << i;
            EXPECT_EQ(kept[i].next, scanned[i].next) << "trial " << i;
            ASSERT_TRUE(kept[i] == scanned[i]) << "trial " << i << " of text\n" << text;
        }
        for (const Seen& seen : scanned) stops += seen.code != -1;
    }
    // Both kinds of ending are met, and the memo did serve skips.
    EXPECT_GT(stops, 20);
    EXPECT_GT(replays[0], 300u);
    EXPECT_GT(replays[1], 50u);
    EXPECT_EQ(unused[0] + unused[1], 0u);
}

// Skips whose second coming differs from the first in a book the first one read only in passing:
// the ELSE flag of a level below the start (reached past an ENDIF), or a full FOR EACH stack that a
// loop inside the skipped text no longer fits on.
TEST(SkipMemo, BooksReadOnTheWayAreAskedAgain) {
    struct Case {
        const char* name;
        const char* text;
        int scanner;
        int ifDepth, loopIfDepth;
        int loopsThen;
        std::uint8_t flagThen;  // of level ifDepth - 1
    } cases[] = {
        {"else below the start, leaving", "a<<ENDIF>>b<<ELSE>>c<<ENDFOR>> rest\r\n", 2, 2, 1, 1, 1},
        {"else below the start, leaving and tracking", "a<<ENDIF>>b<<ELSE>>c<<ENDFOR>> rest\r\n", 4, 2, 1, 1, 1},
        {"loop inside, leaving", "a<<FOR EACH SCR>>b<<ENDFOR>>c<<ENDFOR>> rest\r\n", 2, 1, 1, 16, 0},
        {"loop inside a branch", "a<<REPEAT>>b<<UNTIL X>>c<<ENDIF>> rest\r\n", 0, 1, 1, 16, 0},
    };
    for (const Case& c : cases) {
        Trial first{};
        first.scanner = c.scanner;
        first.ifDepth = c.ifDepth;
        first.loops = 1;
        first.loopKind = 'F';
        first.loopIfDepth = c.loopIfDepth;
        Trial then = first;
        then.loops = c.loopsThen;
        then.elseSeen[c.ifDepth - 1] = c.flagThen;
        std::uint64_t replays[2] = {};
        std::vector<Seen> kept, scanned;
        runTrials(c.text, {first, first, then}, true, replays, kept);
        runTrials(c.text, {first, first, then}, false, replays, scanned);
        ASSERT_EQ(kept.size(), 3u) << c.name;
        EXPECT_EQ(scanned[2].code, 66) << c.name;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(kept[i] == scanned[i]) << c.name << ", skip " << i;
    }
}

// A template written again between two skips from the same place: the second skip sees the new
// text.
TEST(SkipMemo, AFileReadAgainIsScannedAgain) {
    EngineRun e;
    const std::string before = "<<IF A>>skipped\r\n<<ENDIF>>one\r\nnext\r\n";
    const std::string after = "<<IF A>>skipped\r\n<<ELSE>>two!\r\nnext\r\n";  // as long as before
    std::string rest;
    for (const std::string* text : {&before, &before, &after}) {
        closeReader(e.run->reader);
        noteFilesMayHaveChanged(e.run->reader);  // (as this program's own writing of it would)
        e.openTemplate(*text);
        seek(e.run->reader, ReaderMark{1, 9, 0}, true);
        e.run->depths.ifDepth = 1;
        e.run->elseSeen[1] = 0;
        ASSERT_EQ(e.stopCode([&] { skipBranch(*e.run, "<<IF A>>skipped"); }), -1);
        rest += e.nextLine() + "|" + std::to_string(e.run->depths.ifDepth) + "|";
    }
    EXPECT_EQ(rest, "one|0|one|0|two!|1|");
}

// The body of a loop: IF nests on what changes from pass to pass, with ELSE, inner loops, LOOP,
// comments and includes; now and then a directive is lost or doubled, which ends the run early.
std::string someLoopBody(std::mt19937& rng, int depth) {
    static const char* const conditions[] = {"{{TYPE}}=S", "{{FLDNUM}}>2", "{{COUNT}}=2", "{{SCRNUM}}=1", "NOT {{TYPE}}=N"};
    std::string t;
    const int items = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < items; ++i) {
        const unsigned kind = depth >= 3 ? rng() % 3 : rng() % 12;
        const std::string condition = conditions[rng() % std::size(conditions)];
        if (kind == 0) {
            t += "field {{FLDNAME}} {{TYPE}}\r\n";
        } else if (kind == 1) {
            t += "a<<IF " + condition + ">>b{{FLDNUM}}<<ELSE>>c<<ENDIF>>d\r\n";
        } else if (kind == 2) {
            t += "<<* <<ENDIF>> *>>\r\n";
        } else if (kind <= 6) {
            t += "<<IF " + condition + ">>\r\n" + someLoopBody(rng, depth + 1);
            if (rng() % 2) t += (rng() % 2 ? "<<ELSE>>\r\n" : "<< else >>tail\r\n") + someLoopBody(rng, depth + 1);
            t += rng() % 3 ? "<<ENDIF>>\r\n" : "<<endif>> after {{FLDNAME}}\r\n";
        } else if (kind == 7) {
            t += "<<IF " + condition + ">><<LOOP>><<ENDIF>>\r\n";
        } else if (kind == 8) {
            t += "<<REPEAT>>r<<UNTIL 1=1>>\r\n<<IF 1=2>>\r\n<<REPEAT>>\r\n<<UNTIL 1=1>>\r\n<<ENDIF>>\r\n";
        } else if (kind == 9) {
            t += "<<INCLUDE PART>>\r\n";
        } else {
            t += "<<IF " + condition + ">>\r\n<<FOR EACH FLD WITH TYPE=Q>>\r\nnever\r\n<<ENDFOR>>\r\n<<ENDIF>>\r\n";
        }
    }
    if (rng() % 40 == 0) t.insert(rng() % (t.size() + 1), rng() % 2 ? "<<ENDIF>>" : "<<ELSE>>");
    if (rng() % 40 == 0 && t.find("<<IF") != std::string::npos) t.erase(t.find("<<IF"), 4);
    return t;
}

struct Outcome {
    int code = 0;
    std::string output, messages, log;
};

Outcome generate(const testing::ScratchDir& dir, const std::string& main, const std::string& part, bool memo,
                 std::uint64_t& replays) {
    namespace fs = std::filesystem;
    dir.write("VNTRC.GIF", vantor::test::interfaceFileText(dir.dir(), dir.dir(), dir.dir(), {"SCR0", "SCR1", "SCR2"}));
    dir.write("MAIN.TPL", main);
    dir.write("PART.TPL", part);
    fs::remove(dir.path / "OUT.TXT");
    const std::string log = (dir.path / "screen.log").string();
    Outcome o;
    o.code = vantor::test::runGeneratorHeadless(
        dir.dir(), "", true, log, [&](GenRun& r) { r.skipMemo.enabled = memo; },
        [&](const GenRun& r) { replays += r.skipMemo.replays; });
    o.output = dir.read("OUT.TXT");
    o.messages = dir.read("qde$$$$$.tmp");
    o.log = dir.read("screen.log");
    return o;
}

TEST(SkipMemo, RunsGiveWhatScanningEverySkipGives) {
    std::mt19937 rng(7);
    const testing::ScratchDir dir;
    for (int s = 0; s < 3; ++s) {
        std::vector<testing::FieldPlan> fields(6 + 2 * static_cast<std::size_t>(s));
        for (std::size_t f = 0; f < fields.size(); ++f) {
            fields[f].row = static_cast<int>(f) + 1;
            fields[f].name = "F" + std::to_string(f);
            fields[f].type = std::string(1, "SNSDL"[rng() % 5]);
        }
        dir.write("SCR" + std::to_string(s) + ".ATR", testing::atrText(fields));
    }
    int fatal = 0;
    std::uint64_t replays = 0, unused = 0;
    for (int shape = 0; shape < 40; ++shape) {
        const std::string main = "<<BEGIN>>\r\n<<FOR EACH SCR>>\r\nscreen {{SCRNAME}}\r\n<<FOR EACH FLD>>\r\n" +
                                 someLoopBody(rng, 0) + "<<ENDFOR>>\r\n" + someLoopBody(rng, 1) + "<<ENDFOR>>\r\nend\r\n";
        const std::string part = "<<IF {{TYPE}}=S>>\r\n  part {{FLDNAME}}\r\n<<ELSE>>\r\n<<ENDIF>>\r\n";
        const Outcome kept = generate(dir, main, part, true, replays);
        const Outcome scanned = generate(dir, main, part, false, unused);
        SCOPED_TRACE("shape " + std::to_string(shape) + "\n" + main);
        EXPECT_EQ(kept.code, scanned.code);
        EXPECT_EQ(kept.output, scanned.output);
        EXPECT_EQ(kept.messages, scanned.messages);
        EXPECT_TRUE(kept.log == scanned.log);
        ASSERT_FALSE(scanned.output.empty());
        fatal += scanned.messages.find("FATAL") != std::string::npos || scanned.messages.find("Fatal") != std::string::npos;
    }
    EXPECT_GT(fatal, 0);  // broken nests are among them
    EXPECT_GT(replays, 300u);
    EXPECT_EQ(unused, 0u);
}

}  // namespace
}  // namespace vantor
