// The generator in a real terminal (tmux): the generation screen's bars, windows, separator, status
// line and closing message on their rows and columns in their colours, and an EXECP that prints,
// pauses and gives the generation screen back exactly as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace vantor::test {
namespace {

constexpr const char* kStatusDisplayOn =
    "Generate Mode:   F1=Info,   F2=Single step mode,   F3=Display OFF,   F10=Abort";
constexpr const char* kStatusSingleStep =
    "Single step Mode:   [SpaceBar]=Step,   F1=Info,   F2=Step Off,   F10=Abort    ";

std::string padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

std::string repeated(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// A template directory, an output directory and a working directory holding the interface file
// that names GEN.TPL and GEN.TXT (no screens).
struct GeneratorSandbox {
    ScratchDir scratch{"gen"};
    fs::path tpl = scratch.root / "tpl", out = scratch.root / "out", work = scratch.root / "work";

    explicit GeneratorSandbox(const std::vector<std::string>& templateLines) {
        fs::create_directories(out);
        writeFile(tpl / "GEN.TPL", dosLines(templateLines));
        std::vector<std::string> gif = {"VNTRC.GIF", out.string(), "GEN.TXT", tpl.string(), "GEN.TPL", tpl.string()};
        gif.resize(42);
        writeFile(work / "VNTRC.GIF", dosLines(gif));
    }
    // before: shell lines run ahead of the generator.
    std::string paneScript(const std::string& before = "") const {
        return paneEnvironment(work, scratch.root / "printer.txt") + before + shellQuote(VANTOR_GENERATOR_PATH) +
               " /bin/sh " + shellQuote(work.string());
    }
};

std::string rowLine(const char* prefix, int n, const char* suffix) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s%02d%s", prefix, n, suffix);
    return buf;
}

struct ClosingCase {
    bool warned;
    int column;
    std::string message;
    int exitCode;
};

// A window that has scrolled: "row NN" + suffix for NN from first to 15 on its rows from top on, in
// the attribute's colours, and its bottom row (the cursor's) blank.
void expectWindow(const PaneScreen& s, int top, int bottom, int first, const char* suffix, std::uint8_t attr) {
    for (int i = first; i <= 15; ++i) {
        int row = top + i - first;
        std::string want = rowLine("row ", i, suffix);
        EXPECT_EQ(s.line(row), want) << "row " << row << "\n" << s.dump();
        EXPECT_EQ(s.firstOffColour(row, 1, static_cast<int>(want.size()), attr), 0) << "row " << row;
    }
    EXPECT_EQ(top + 15 - first + 1, bottom);
    EXPECT_EQ(s.line(bottom), "") << s.dump();
}

TEST(GenerationScreen, BarsWindowsSeparatorStatusAndClosingMessage) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const std::vector<ClosingCase> cases = {
        {false, 13, " Generation Completed.  Press Any Key to Continue. ", 77},
        {true, 7, " Generation Completed Abnormally.  Press Any Key to Continue. ", 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Fifteen lines, more than either window holds: both must have scrolled. The template
        // window shows the line as read, the output window what the macro made of it.
        std::vector<std::string> lines = {"<<BEGIN>>"};
        if (c.warned) lines.push_back("<<WARNING  look here>>");
        for (int i = 1; i <= 15; ++i) lines.push_back(rowLine("row ", i, " {{TPLNAME}}"));
        GeneratorSandbox sb(lines);
        TmuxSession t(sb.scratch.root, sb.paneScript());
        PaneScreen s = t.waitForAt(25, c.column, c.message);
        ASSERT_TRUE(s.startsAt(25, c.column, c.message)) << s.dump();
        EXPECT_EQ(s.firstOffColour(25, c.column, static_cast<int>(c.message.size()), 0x70), 0) << s.dump();
        EXPECT_EQ(s.text(25, 1, c.column - 1), std::string(c.column - 1, ' '));

        // Bars in black on light grey over the whole width.
        EXPECT_EQ(s.text(1), padded("Template: " + upper((sb.tpl / "GEN.TPL").string()), 80));
        EXPECT_EQ(s.firstOffColour(1, 1, 80, 0x70), 0) << s.dump();
        EXPECT_EQ(s.text(23), padded("Output:  " + upper((sb.out / "GEN.TXT").string()), 80));
        EXPECT_EQ(s.firstOffColour(23, 1, 80, 0x70), 0) << s.dump();

        // Template window, rows 2 to 10 in yellow: the last eight lines read, the cursor's row blank.
        expectWindow(s, 2, 10, 8, " {{TPLNAME}}", 0x0E);

        EXPECT_EQ(s.text(11), repeated("\u2550", 80));
        EXPECT_EQ(s.firstOffColour(11, 1, 80, 0x07), 0) << s.dump();

        // Output window, rows 12 to 22 in light cyan: the last ten lines written.
        expectWindow(s, 12, 22, 6, " GEN.TPL", 0x0B);

        EXPECT_EQ(s.text(24, 1, 78), kStatusDisplayOn);
        EXPECT_EQ(s.firstOffColour(24, 1, 78, 0x0F), 0) << s.dump();
        EXPECT_FALSE(t.cursor().visible);

        t.type("x");
        EXPECT_EQ(t.waitForExit(), c.exitCode) << t.screen().dump();
        EXPECT_TRUE(t.terminalRestored()) << t.screen().dump();
        std::string want;
        for (int i = 1; i <= 15; ++i) want += rowLine("row ", i, " GEN.TPL\r\n");
        EXPECT_EQ(readFile(sb.out / "GEN.TXT"), want + "\x1a");
    }
}

// The run keys are polled between template lines while the run goes on: a run that never ends by
// itself (and writes nothing) is switched to display off and on, asked to stop, kept going, and
// stopped.
TEST(GenerationScreen, RunKeysPolledWhileTheRunGoesOn) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    GeneratorSandbox sb({"<<BEGIN>>", "<<SET I=1>>", "<<REPEAT>>", "<<SET I=1>>", "<<UNTIL I=2>>"});
    TmuxSession t(sb.scratch.root, sb.paneScript());
    const std::string displayOff = "Generate Mode:   F1=Info,   F2=Single step mode,   F3=Display ON ,   F10=Abort";
    PaneScreen s = t.waitFor("<<UNTIL I=2>>");
    ASSERT_TRUE(s.startsAt(24, 1, kStatusDisplayOn)) << s.dump();

    t.keys("F3");
    s = t.waitForAt(24, 1, displayOff);
    ASSERT_TRUE(s.startsAt(24, 1, displayOff)) << s.dump();
    EXPECT_EQ(s.firstOffColour(24, 1, 78, 0x0F), 0) << s.dump();
    t.keys("F3");
    s = t.waitForAt(24, 1, kStatusDisplayOn);
    ASSERT_TRUE(s.startsAt(24, 1, kStatusDisplayOn)) << s.dump();

    // F1: the information window over the run, its figures in white at column 50 (IF, FOR and
    // REPEAT depths, the loop's pass) and the screen name at column 43 (none: blanks). A key closes
    // it and the run goes on.
    t.keys("F1");
    s = t.waitFor("Press any key to continue");
    ASSERT_TRUE(s.contains("Press any key to continue")) << s.dump();
    EXPECT_EQ(s.text(9, 50, 2), "0 ") << s.dump();
    EXPECT_EQ(s.text(11, 50, 2), "0 ") << s.dump();
    EXPECT_EQ(s.text(12, 50, 2), "1 ") << s.dump();
    EXPECT_GT(std::atoi(s.text(13, 50, 6).c_str()), 0) << s.dump();
    EXPECT_EQ(s.firstOffColour(12, 50, 1, 0x0F), 0) << s.dump();
    EXPECT_EQ(s.text(15, 43, 8), "        ") << s.dump();
    t.type("x");
    s = t.waitUntil([](const PaneScreen& p) { return !p.contains("Press any key to continue"); });
    EXPECT_TRUE(s.startsAt(24, 1, kStatusDisplayOn)) << s.dump();
    EXPECT_EQ(s.text(11), repeated("\u2550", 80)) << s.dump();  // the window's place put back

    // The question in black on light grey, blinking (attribute F0h), the rest of the row blank.
    const std::string question = "STOP.  Are you sure?(y/n)";
    t.keys("F10");
    s = t.waitForAt(24, 1, question);
    ASSERT_TRUE(s.startsAt(24, 1, question)) << s.dump();
    EXPECT_EQ(s.firstOffColour(24, 1, static_cast<int>(question.size()), 0xF0), 0) << s.dump();
    EXPECT_EQ(s.line(24), question);
    t.type("n");
    s = t.waitForAt(24, 1, kStatusDisplayOn);
    ASSERT_TRUE(s.startsAt(24, 1, kStatusDisplayOn)) << s.dump();

    t.keys("F10");
    t.waitForAt(24, 1, question);
    t.type("y");
    EXPECT_EQ(t.waitForExit(), 77) << t.screen().dump();
    EXPECT_TRUE(t.terminalRestored()) << t.screen().dump();
    EXPECT_FALSE(t.screen().contains("Generation Completed"));
}

// Single-step mode holds the run just before the EXECP line, so the screen it saves is known: the
// screen of that moment with the EXECP line added to the template window.
TEST(GenerationScreen, ExecpPrintsPausesAndGivesTheScreenBack) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    // The child prints, turns the terminal's echo off and is killed by a signal: none of that may
    // keep the run or the terminal from coming back.
    const std::string command = "printf 'hello from the child\\n'; stty -echo; kill -9 $$";
    const std::string execLine = "<<EXECP " + command + ">>";
    GeneratorSandbox sb({"<<BEGIN>>", "before", "<<STEP>>", execLine, "<<NOSTEP>>", "after"});
    // The terminal's own screen is not empty: the command must still be shown on a cleared one.
    TmuxSession t(sb.scratch.root, sb.paneScript("echo 'a line of the shell'; echo 'and another'\n"));

    PaneScreen before = t.waitForAt(24, 1, kStatusSingleStep);
    ASSERT_EQ(before.text(24, 1, 78), kStatusSingleStep) << before.dump();
    EXPECT_EQ(before.firstOffColour(24, 1, 78, 0x0F), 0) << before.dump();
    ASSERT_FALSE(before.contains("<<EXECP")) << before.dump();

    t.keys("Space");
    const std::string pause = "Press any key to return to the generator ...";
    PaneScreen during = t.waitFor(pause);
    ASSERT_TRUE(during.contains(pause)) << during.dump();
    // The screen cleared in green, the command, the child's own output, then the pause text.
    EXPECT_EQ(during.line(1), "EXECP " + command) << during.dump();
    EXPECT_EQ(during.line(2), "hello from the child") << during.dump();
    EXPECT_EQ(during.line(3), pause) << during.dump();
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(during.line(row), "") << during.dump();
    EXPECT_EQ(during.firstOffColour(1, 1, 6 + static_cast<int>(command.size()), 0x02), 0) << during.dump();

    // Back: the saved screen, with the EXECP line in the template window (the first blank row).
    // The reader's progress bar on row 25 has moved on by the EXECP line: only its label and its
    // length are the same.
    int execRow = 0;
    for (int row = 10; row >= 2; --row)
        if (before.line(row).empty()) execRow = row;
    ASSERT_NE(execRow, 0) << before.dump();
    // The first cell that differs from what must come back, "" when none does.
    auto difference = [&](const PaneScreen& p) -> std::string {
        if (p.line(execRow) != execLine) return "row " + std::to_string(execRow) + ": " + p.line(execRow);
        if (p.text(25, 1, 25) != before.text(25, 1, 25) || p.line(25).size() != before.line(25).size())
            return "row 25: " + p.line(25);
        for (int row = 1; row <= 24; ++row) {
            if (row == execRow) continue;
            for (int col = 1; col <= 80; ++col) {
                const TermCell &a = p.at(row, col), &b = before.at(row, col);
                if (a.ch != b.ch || a.fg != b.fg || a.bg != b.bg || a.blink != b.blink)
                    return "cell " + std::to_string(col) + "," + std::to_string(row);
            }
        }
        return "";
    };
    t.type("x");
    PaneScreen after = t.waitUntil([&](const PaneScreen& p) { return difference(p).empty(); });
    EXPECT_EQ(difference(after), "") << "before:\n" << before.dump() << "after:\n" << after.dump();
    EXPECT_EQ(after.firstOffColour(execRow, 1, static_cast<int>(execLine.size()), 0x0E), 0) << after.dump();
    EXPECT_FALSE(t.cursor().visible);

    // The run goes on: one more step, the closing message, a key.
    t.keys("Space");
    PaneScreen closing = t.waitForAt(25, 13, " Generation Completed.");
    EXPECT_EQ(closing.text(25, 13, 22), " Generation Completed.") << closing.dump();
    t.type("x");
    EXPECT_EQ(t.waitForExit(), 77) << t.screen().dump();
    EXPECT_TRUE(t.terminalRestored()) << t.screen().dump();
    EXPECT_EQ(readFile(sb.out / "GEN.TXT"), "before\r\nafter\r\n\x1a");
}

}  // namespace
}  // namespace vantor::test
