// Lines without tokens are taken many at a time, and lines delivered before come with the places of
// their tokens. Whatever a template holds, and whatever keys come while it runs, a run must give
// what reading and searching it line by line gives: the output file, the work files, the exit code
// and every screen frame (with its attributes).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "generator/core/gen_run.h"
#include "generator/core/run.h"
#include "generator/flow/string_primitives.h"
#include "platform/machine.h"
#include "tests/common/test_support.h"
#include "tests/generator/headless_run.h"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// What plainLinesLength must find, worked out one line at a time.
std::size_t plainPrefix(std::string_view t, std::size_t most, std::size_t& lines) {
    std::size_t at = 0;
    lines = 0;
    while (lines < most) {
        const std::size_t cr = t.find('\r', at);
        if (cr == std::string_view::npos || cr + 1 >= t.size() || t[cr + 1] != '\n' || cr - at > 255) break;
        const std::string_view line = t.substr(at, cr - at);
        if (line.find_first_of("\n\x07\x08") != std::string_view::npos) break;
        if (line.find("<<") != std::string_view::npos || line.find("{{") != std::string_view::npos ||
            line.find("*>") != std::string_view::npos)
            break;
        at = cr + 2;
        ++lines;
    }
    return at;
}

TEST(PlainRuns, LinesEndBeforeALineThatIsSpecial) {
    const std::string a60(60, 'a');
    struct Case {
        std::string text;
        std::size_t most;
        std::size_t length, lines;
    } cases[] = {
        {"", SIZE_MAX, 0, 0},
        {"abc", SIZE_MAX, 0, 0},                          // no line end yet
        {"abc\r", SIZE_MAX, 0, 0},                        // its LF is not in the text
        {"abc\r\ndef\r\n", SIZE_MAX, 10, 2},
        {"abc\r\ndef\r\n", 1, 5, 1},
        {"\r\n\r\n\r\n", SIZE_MAX, 6, 3},                 // empty lines
        {std::string("ab\tc \x1a\xff\xb3\0\x0c\r\n", 12), SIZE_MAX, 12, 1},  // tab, Ctrl-Z, 255, NUL: text
        {"ok\r\na\rb\r\n", SIZE_MAX, 4, 1},                // a lone CR
        {"ok\r\na\nb\r\n", SIZE_MAX, 4, 1},                // a lone LF
        {"ok\r\na\x07\r\n", SIZE_MAX, 4, 1},               // BEL
        {"ok\r\na\x08\r\n", SIZE_MAX, 4, 1},               // BS
        {"ok\r\n<< x\r\n", SIZE_MAX, 4, 1},
        {"ok\r\nx {{A\r\n", SIZE_MAX, 4, 1},
        {"ok\r\nend *>>\r\n", SIZE_MAX, 4, 1},
        {"< { * > } <{ *} >> }}\r\n", SIZE_MAX, 23, 1},  // single openers and closers are text
        {std::string(255, 'x') + "\r\n", SIZE_MAX, 257, 1},
        {std::string(256, 'x') + "\r\nok\r\n", SIZE_MAX, 0, 0},
        {a60 + "\r\n" + std::string(300, 'x'), SIZE_MAX, 62, 1},
    };
    for (const Case& c : cases) {
        std::size_t lines = 99;
        EXPECT_EQ(plainLinesLength(c.text, c.most, lines), c.length) << testing::PrintToString(c.text);
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.text);
    }
    // A special byte at every place of a long stretch of lines, so that it falls into every part of
    // a scan that takes many bytes at a time, and at the end of the text.
    const std::string specials[] = {"<<", "{{", "*>", "\x07", "\x08", "\n", "\r"};
    for (const std::string& special : specials) {
        for (std::size_t at = 0; at < 300; ++at) {
            std::string text;
            for (int i = 0; i < 6; ++i) text += a60 + "\r\n";
            text.insert(at, special);
            std::size_t want = 0, got = 0;
            ASSERT_EQ(plainLinesLength(text, SIZE_MAX, got), plainPrefix(text, SIZE_MAX, want)) << special << at;
            ASSERT_EQ(got, want);
            text.resize(text.size() - at % 7);
            ASSERT_EQ(plainLinesLength(text, SIZE_MAX, got), plainPrefix(text, SIZE_MAX, want)) << special << at;
        }
    }
}

TEST(PlainRuns, ScanAgreesWithReadingLineByLine) {
    std::mt19937 rng(11);
    const char odd[] = {' ', '\t', '<', '{', '*', '>', '}', '\r', '\n', '\x07', '\x08', '\0', '\xff', '\x1a'};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int lines = static_cast<int>(rng() % 12);
        for (int l = 0; l < lines; ++l) {
            const unsigned kind = rng() % 10;
            const unsigned length = kind == 0 ? rng() % 300 : kind == 1 ? 250 + rng() % 10 : rng() % 90;
            for (unsigned i = 0; i < length; ++i)
                text += rng() % 30 == 0 ? odd[rng() % sizeof odd] : static_cast<char>('a' + rng() % 26);
            if (rng() % 20 != 0) text += "\r\n";
        }
        if (rng() % 3 == 0 && !text.empty()) text.resize(rng() % text.size());
        const std::size_t most = rng() % 4 == 0 ? rng() % 5 : SIZE_MAX;
        std::size_t want = 0, got = 0;
        ASSERT_EQ(plainLinesLength(text, most, got), plainPrefix(text, most, want)) << round;
        ASSERT_EQ(got, want) << round;
    }
}

// A template of many kinds of lines: plain ones of every length, blank ones, lines with the bytes
// the windows act on, tokens, and the directives that change how lines are written.
struct Shape {
    std::string main, part, keys;
    bool batch = false;
    long budget = -1;
    std::size_t window = 0;  // 0: the reader's own
};

std::string someText(std::mt19937& rng, std::size_t n) {
    const char odd[] = {' ', ' ', '\t', '<', '{', '*', '>', '}', '\xb3', '\xff', '\x1a', '\0'};
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = rng() % 12 == 0 ? odd[rng() % sizeof odd] : static_cast<char>('a' + rng() % 26);
        // Single openers only: a pair would open a token that never closes, a fatal error.
        s += (c == '<' || c == '{') && !s.empty() && s.back() == c ? 'x' : c;
    }
    return s;
}

std::string someLines(std::mt19937& rng, int count, bool tokens) {
    std::string t;
    auto line = [&](const std::string& l) { t += l + "\r\n"; };
    for (int i = 0; i < count; ++i) {
        const unsigned kind = rng() % (tokens ? 100 : 62);
        if (kind < 45) line(someText(rng, rng() % 70));
        else if (kind < 50) line(someText(rng, 76 + rng() % 230));  // wraps, or comes in pieces
        else if (kind < 55) line("");
        else if (kind < 58) line(someText(rng, 77 + rng() % 5));   // around the window's width
        else if (kind == 58) line("a\rb" + someText(rng, 5));
        else if (kind == 59) line("a\nb" + someText(rng, 5));
        else if (kind == 60) line("bell\x07 back\x08" + someText(rng, 5));
        else if (kind == 61) line("   " + someText(rng, 20));
        else if (kind < 66) line("{{A}} " + someText(rng, rng() % 40));
        else if (kind == 66) line("<<SET A=" + someText(rng, 3) + ">>");
        else if (kind == 67) line("<<INDENT 3>>");
        else if (kind == 68) line("<<INDENT OFF>>");
        else if (kind == 69) line("<<AUTO 10,5>>");
        else if (kind == 70) line("<<AUTO OFF>>");
        else if (kind == 71) line("<<NOFEED>>");
        else if (kind == 72) line("<<FEED>>");
        else if (kind == 73) line(someText(rng, 10) + "<<+>>");
        else if (kind == 74) { line("<<* a comment"); line(someText(rng, 30)); line("its end *>> after"); }
        else if (kind == 75) line("<<INCLUDE PART>>");
        else if (kind == 76) line("before <<INCLUDE PART>> after");
        else if (kind == 77) line("<<PRINT " + someText(rng, 8) + ">>");
        else if (kind == 78) line("<<WARNING " + someText(rng, 8) + ">>");
        else if (kind == 79) {
            line("<<SET I=0>>");
            line("<<REPEAT>>");
            line("<<ADD I 1>>");
            t += someLines(rng, static_cast<int>(rng() % 6), false);
            line("<<UNTIL I=3>>");
        } else {
            line(someText(rng, rng() % 70));
        }
    }
    return t;
}

Shape someShape(std::mt19937& rng) {
    Shape s;
    const int sizes[] = {3, 30, 300, 3000};
    const int size = sizes[rng() % 4];
    s.main = "header line\r\n<<BEGIN>>\r\n" + someLines(rng, size, true);
    // A run stopped by its line budget, somewhere in the template.
    if (size >= 300 && rng() % 3 == 0) s.budget = static_cast<long>(rng() % 250);
    s.part = someLines(rng, static_cast<int>(rng() % 40), rng() % 3 == 0);
    for (std::string* t : {&s.main, &s.part}) {
        if (rng() % 4 == 0) *t += someText(rng, rng() % 20);  // a last line without CR LF
        if (rng() % 4 == 0) *t += std::string(rng() % 3 + 1, '\x1a');
    }
    // Keys typed while lines run (each after so many looks for a key), or a batch run.
    const std::string keys[] = {"", "<F3>", "<F3><after 40><F3>", "<F1><Enter>", "<F2><Space><Space><Space><F2>",
                                "<F10>n", "<F10>y", "<F2><F10>n<Space><F2><after 7><F3>"};
    const unsigned k = rng() % 10;
    if (k >= 8) {
        s.batch = true;
    } else {
        std::string after = "<after " + std::to_string(rng() % 600) + ">";
        s.keys = k == 0 ? "" : after + keys[k];
    }
    if (rng() % 3 == 0) s.window = 1024 + rng() % 3000;  // larger files are read a window at a time
    return s;
}

struct Outcome {
    int code = 0;
    std::string output, messages, screens, log;
};

// A scratch tree for the runs of one test: every run of a template sees the same paths, which the
// screen shows.
struct Tree {
    fs::path root;
    Tree() {
        char tmpl[] = "/tmp/vantor-runs-XXXXXX";
        root = mkdtemp(tmpl);
    }
    ~Tree() { fs::remove_all(root); }
};

Outcome run(const Tree& tree, const Shape& s, bool lineByLine, bool prepared = true) {
    const fs::path& root = tree.root;
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    writeFile(root / "work" / "VNTRC.GIF",
              test::interfaceFileText((root / "out").string(), (root / "tpl").string(), (root / "scr").string(), {}));
    writeFile(root / "tpl" / "MAIN.TPL", s.main);
    writeFile(root / "tpl" / "PART.TPL", s.part);
    fs::create_directories(root / "out");
    fs::create_directories(root / "scr");
    const fs::path log = root / "screen.log";
    Outcome o;
    o.code = test::runGeneratorHeadless((root / "work").string(), s.keys, !s.batch, log.string(), [&](GenRun& r) {
        r.reader.lookAhead = !lineByLine;
        r.reader.prepareLines = prepared;
        r.reader.quickSeeks = prepared;
        if (s.window) r.reader.windowBytes = s.window;
        r.lineBudget = s.budget;
    });
    o.output = readFile(root / "out" / "OUT.TXT");
    o.messages = readFile(root / "work" / "qde$$$$$.tmp");
    o.screens = readFile(root / "work" / "qdp$$$$$.tmp");
    o.log = readFile(log);
    return o;
}

// The first line at which two screen logs differ, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return "at byte " + std::to_string(at) + ":\n" + a.substr(from, 200) + "\n---\n" + b.substr(from, 200);
}

// Everything a run leaves is the same both ways.
void expectSameOutcome(const Outcome& fast, const Outcome& slow) {
    ASSERT_EQ(fast.code, slow.code);
    ASSERT_EQ(fast.output, slow.output);
    ASSERT_EQ(fast.messages, slow.messages);
    ASSERT_EQ(fast.screens, slow.screens);
    ASSERT_TRUE(fast.log == slow.log) << firstDifference(fast.log, slow.log);
}

TEST(PlainRuns, RunsGiveWhatReadingLineByLineGives) {
    std::mt19937 rng(5);
    const Tree tree;
    int budgetStops = 0, keyRuns = 0;
    for (int shape = 0; shape < 48; ++shape) {
        const Shape s = someShape(rng);
        const Outcome lines = run(tree, s, true);
        const Outcome runs = run(tree, s, false);
        SCOPED_TRACE("shape " + std::to_string(shape) + ", keys " + s.keys);
        ASSERT_NO_FATAL_FAILURE(expectSameOutcome(runs, lines));
        ASSERT_NE(lines.log.find("=== exit"), std::string::npos);
        budgetStops += lines.code == kLineBudgetExit;
        keyRuns += lines.log.find("=== read") != std::string::npos;
    }
    // The shapes reach the stops that matter.
    EXPECT_GT(budgetStops, 0);
    EXPECT_GT(keyRuns, 3);
}

// Values for the macros of the token lines below: quiet ones, and those that are empty, hold the
// bytes tokens are made of, or make a line too long.
std::string someValue(std::mt19937& rng) {
    const char* odd[] = {"", "", "<", ">", "{", "}", "*", "a<b", "x{y", "*>", "a}}b", "<x", "q>", "{{A}}", "3", "-"};
    const unsigned k = rng() % 24;
    if (k < 16) return odd[k];
    if (k == 16) return std::string(120 + rng() % 100, 'v');
    std::string v;
    for (unsigned n = 1 + rng() % 12; n > 0; --n) v += static_cast<char>('a' + rng() % 26);
    return v;
}

// Lines that hold macros, directives with macros inside, comments and joins, in loops whose passes
// give the macros other values, and an include file run more than once.
std::string someTokenLines(std::mt19937& rng, int count, int depth) {
    std::string t;
    auto line = [&](const std::string& l) { t += l + "\r\n"; };
    const char* names[] = {"A", "B", "C", "I"};
    auto macro = [&] { return std::string("{{") + names[rng() % 4] + "}}"; };
    for (int i = 0; i < count; ++i) {
        const unsigned kind = rng() % 28;
        if (kind < 5) {
            std::string l = someText(rng, rng() % 8);
            for (unsigned n = 1 + rng() % 5; n > 0; --n) l += macro() + someText(rng, rng() % 9);
            line(l);
        } else if (kind == 5) line(macro() + macro() + macro());
        else if (kind == 6) line("<<SET " + std::string(names[rng() % 3]) + "=" + someValue(rng) + ">>");
        else if (kind == 7) line("<<SET B=" + someText(rng, 3) + "{{I}}>>");
        else if (kind == 8) line("<<SET C={{A}}" + someValue(rng) + ">>");
        else if (kind == 9) {
            line(someText(rng, 3) + "<<IF " + macro() + "=" + someValue(rng) + ">>" + someText(rng, 4));
            t += someTokenLines(rng, static_cast<int>(rng() % 3), depth + 1);
            line("<<ENDIF>>" + (rng() % 2 ? macro() : std::string()));
        } else if (kind == 10) line(macro() + " *>> after " + macro());
        else if (kind == 11) line(macro() + " <<SET B=" + macro() + "x>> " + macro());
        else if (kind == 12) line(macro() + "<<+>>");
        else if (kind == 13) line(someText(rng, 200 + rng() % 50) + macro());
        else if (kind == 14) line("<<* " + macro() + " comment");
        else if (kind == 15) line(macro() + " end *>>" + macro());
        else if (kind == 16) line("<<NOFEED>>" + macro());
        else if (kind == 17) line("<<FEED>>");
        else if (kind >= 18 && kind <= 19 && depth < 2) {
            // Each loop level counts with a macro of its own (else an inner loop could keep an
            // outer one from ending).
            const std::string counter = depth == 0 ? "I" : "J";
            line("<<SET " + counter + "=0>>");
            line("<<REPEAT>>");
            line("<<ADD " + counter + " 1>>");
            t += someTokenLines(rng, 1 + static_cast<int>(rng() % 6), depth + 1);
            line("<<UNTIL " + counter + "=" + std::to_string(1 + rng() % 5) + ">>");
        } else if (kind == 20 && depth == 0) line("<<INCLUDE PART>> " + macro());
        else if (kind == 21) line(someText(rng, 260 + rng() % 40) + macro());  // comes in pieces
        else if (kind == 22 || kind == 26) {
            // E is empty or not: empty, the bytes on either side of it meet and may make a token.
            // D is one byte a token is made of, or a letter: the byte and the text after it may
            // make one.
            const char* joins[] = {"<{{E}}<SET C=j>>", "{{{E}}{B}}", "a *{{E}}>> b", "<<SET C=k>{{E}}>>",
                                   "{{D}}<SET C=m>>",  "{{D}}{B}}",  "a {{D}}>> b",  "<<SET C={{D}}>",
                                   "<<{{D}} note *>>"};
            line(someText(rng, 4) + joins[rng() % 9] + someText(rng, 4));
        } else if (kind == 23 || kind == 27) {
            const char* sets[] = {"<<SET E=>>", "<<SET E=q>>", "<<SET D=<>>", "<<SET D={>>", "<<SET D=*>>", "<<SET D=q>>"};
            line(sets[rng() % 6]);
        } else {
            line(someText(rng, rng() % 40));
        }
    }
    return t;
}

TEST(PlainRuns, LinesDeliveredAgainGiveWhatSearchingThemGives) {
    std::mt19937 rng(17);
    const Tree tree;
    int fatalStops = 0, longRuns = 0;
    for (int shape = 0; shape < 60; ++shape) {
        Shape s = someShape(rng);
        s.main = "header line\r\n<<BEGIN>>\r\n<<SET E=>>\r\n<<SET D=<>>\r\n<<SET A=a>>\r\n<<SET B=b>>\r\n<<SET C=c>>\r\n<<SET I=0>>\r\n" +
                 someTokenLines(rng, 20 + static_cast<int>(rng() % 40), 0);
        if (rng() % 4 == 0) s.main += "{{A}}{{B" + someText(rng, 3) + "\r\n";  // never closes
        s.part = someTokenLines(rng, static_cast<int>(rng() % 8), 1);
        if (rng() % 4 == 0) s.budget = static_cast<long>(rng() % 400);
        const Outcome searched = run(tree, s, false, false);
        const Outcome prepared = run(tree, s, false, true);
        SCOPED_TRACE("shape " + std::to_string(shape) + ", keys " + s.keys);
        ASSERT_NO_FATAL_FAILURE(expectSameOutcome(prepared, searched));
        fatalStops += searched.messages.find("Fatal") != std::string::npos;
        longRuns += searched.output.size() > 2000;
    }
    // The shapes reach both ends: runs stopped by a bad line, and runs that go through many passes.
    EXPECT_GT(fatalStops, 0);
    EXPECT_GT(longRuns, 5);
}

// A large template of plain lines only, where the lines are taken in long runs: across blocks,
// windows and output writes, with the display on, switched off and on again, and in single steps.
TEST(PlainRuns, LongRunsOfPlainLines) {
    std::mt19937 rng(3);
    const Tree tree;
    std::string main = "<<BEGIN>>\r\n";
    while (main.size() < 300000) {
        std::string line(rng() % 100, 'x');
        for (char& c : line) c = "plain text\t\xb3\xff"[rng() % 14];
        main += line + "\r\n";
    }
    for (const char* keys : {"", "<after 2000><F3><after 900><F3>", "<after 3000><F2><Space><Space><F2>",
                             "<after 4100><F1><Enter>"}) {
        Shape s;
        s.main = main;
        s.keys = keys;
        s.batch = *keys == 0;
        s.window = 20000;
        const Outcome lines = run(tree, s, true);
        const Outcome runs = run(tree, s, false);
        SCOPED_TRACE(keys);
        EXPECT_EQ(runs.code, lines.code);
        EXPECT_EQ(runs.output, lines.output);
        EXPECT_GT(runs.output.size(), 4u * 65536);
        EXPECT_TRUE(runs.log == lines.log) << firstDifference(runs.log, lines.log);
    }
}

}  // namespace
}  // namespace vantor
