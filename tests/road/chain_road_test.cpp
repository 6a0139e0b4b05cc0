// The whole road through the program chain in a real terminal (tmux), on a copy of the example
// project: the menu, the selector's form filled and F9, the generator's run and closing message,
// the selector again after the run (mode 7, or mode 6 with the message viewer after a warning),
// F10 and the menu's Exit. What the user sees at each stop and the files left behind are checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace vantor::test {
namespace {

const char kMessageFile[] = "qde$$$$$.tmp";
const char kScreenFile[] = "qdp$$$$$.tmp";

struct ChainSandbox {
    ScratchDir scratch{"road"};
    fs::path proj = scratch.root / "proj", work = scratch.root / "work", printer = scratch.root / "printer.txt";

    ChainSandbox() {
        // The project's own files only; the sources of its screens stay behind.
        fs::create_directories(proj);
        for (const auto& e : fs::directory_iterator(fs::path(VANTOR_SOURCE_DIR) / "examples" / "project"))
            if (e.is_regular_file()) fs::copy_file(e.path(), proj / e.path().filename());
    }
    // before: shell lines run ahead of the chain.
    std::string paneScript(const std::string& before = "") const {
        return paneEnvironment(work, printer) + "cd " + shellQuote(proj.string()) + "\n" + before +
               shellQuote(VANTOR_CHAIN_PATH) + " " + shellQuote(proj.string());
    }
};

// A pick list of 3 rows of 5 names of 12 at column 4: name k stands on row firstRow + k div 5 from
// column 6 + 14 × (k mod 5). The index of the name, -1 when it is not shown.
int pickListIndex(const PaneScreen& s, int firstRow, const std::string& name) {
    for (int k = 0; k < 15; ++k)
        if (s.startsAt(firstRow + k / 5, 6 + 14 * (k % 5), name + " ")) return k;
    return -1;
}

// Moves to the name with Right or Left (the list is in the directory's order, not sorted), sees it
// highlighted, and picks it with Enter. With a header given, F1 first shows the template's header
// lines and F1 again turns the view off.
void pickName(TmuxSession& t, int firstRow, const std::string& name, const std::string& header = "") {
    // The current name is the one highlighted (from the blank left of it); a list that stays up for
    // the next pick keeps it. -1 unless exactly one is.
    auto currentName = [&](const PaneScreen& p) {
        int current = -1, count = 0;
        for (int i = 0; i < 15; ++i) {
            if (p.at(firstRow + i / 5, 5 + 14 * (i % 5)).bg == coloursOf(0x70).bg) {
                current = i;
                ++count;
            }
        }
        return count == 1 ? current : -1;
    };
    PaneScreen s =
        t.waitUntil([&](const PaneScreen& p) { return pickListIndex(p, firstRow, name) >= 0 && currentName(p) >= 0; });
    int k = pickListIndex(s, firstRow, name);
    ASSERT_GE(k, 0) << name << "\n" << s.dump();
    int current = currentName(s);
    ASSERT_GE(current, 0) << s.dump();
    for (int i = current; i < k; ++i) t.keys("Right");
    for (int i = k; i < current; ++i) t.keys("Left");
    int row = firstRow + k / 5, col = 6 + 14 * (k % 5);
    s = t.waitUntil([&](const PaneScreen& p) { return p.at(row, col).bg == coloursOf(0x70).bg; });
    EXPECT_EQ(s.firstOffColour(row, col - 1, static_cast<int>(name.size()) + 2, 0x70), 0) << name << "\n" << s.dump();
    if (!header.empty()) {
        t.keys("F1");
        s = t.waitFor(header);
        EXPECT_TRUE(s.contains(header)) << s.dump();
        EXPECT_TRUE(s.contains(" F1 View Off. ")) << s.dump();
        t.keys("F1");
        s = t.waitFor(" F1 View, Esc to exit ");
        EXPECT_TRUE(s.startsAt(row, col, name + " ")) << s.dump();
    }
    t.keys("Enter");
}

enum class FormEntry { Typed, Picked };

// From the menu's first choice: P, then the form filled and F9. The template and the screens are
// typed, or picked from the F2 lists (the template after a look at its header with F1).
void fillFormAndGenerate(TmuxSession& t, const std::string& output, const std::string& tpl,
                         const std::vector<std::string>& screens, const fs::path& proj,
                         FormEntry entry = FormEntry::Typed, const std::string& description = "") {
    PaneScreen s = t.waitForAt(5, 3, " Design a screen for your applications ");
    ASSERT_TRUE(s.startsAt(5, 3, " Design a screen for your applications ")) << s.dump();
    EXPECT_EQ(s.firstOffColour(5, 3, 75, 0x70), 0) << s.dump();
    EXPECT_EQ(s.text(2, 3, 8), " Screen ");
    EXPECT_EQ(s.firstOffColour(2, 3, 8, 0x70), 0) << s.dump();

    t.type("p");
    // The three directories default to the project directory the chain runs in.
    std::string shownDir = proj.string();
    shownDir.resize(50, ' ');  // the field's width
    s = t.waitUntil([&](const PaneScreen& p) { return p.text(13, 28, 50) == shownDir; });
    ASSERT_TRUE(s.contains("Vantor V2.00 - Program Generator")) << s.dump();
    for (int row : {5, 9, 13}) EXPECT_EQ(s.text(row, 28, 50), shownDir) << s.dump();

    // The cursor starts on the application name; Tab Tab passes the template directory, and so on.
    t.type(output);
    t.keys("Tab Tab");
    if (entry == FormEntry::Typed) {
        t.type(tpl);
        t.keys("Tab Tab");
        for (const auto& name : screens) {
            t.type(name);
            t.keys("Tab");
        }
    } else {
        // The template list lies over rows 12 to 16; F1 shows the header of the current name.
        t.keys("F2");
        pickName(t, 13, upper(tpl), "DESCRIPTION: " + description);
        if (::testing::Test::HasFatalFailure()) return;
        // The cursor goes on to the first slot; the screen list stays up for one pick after another,
        // the triangle left of the slot being filled.
        s = t.waitForAt(10, 28, upper(tpl) + " ");
        ASSERT_TRUE(s.startsAt(10, 28, upper(tpl) + " ")) << s.dump();
        t.keys("F2");
        for (std::size_t n = 0; n < screens.size(); ++n) {
            int triangleCol = 4 + static_cast<int>(n) * 12;
            s = t.waitForAt(15, triangleCol, "\u25BA");
            ASSERT_TRUE(s.startsAt(15, triangleCol, "\u25BA")) << s.dump();
            pickName(t, 7, upper(screens[n]) + ".SCR");
            if (::testing::Test::HasFatalFailure()) return;
        }
        t.waitForAt(15, 4 + static_cast<int>(screens.size()) * 12, "\u25BA");
        t.keys("Escape");
        s = t.waitFor("F9 Generate");
        ASSERT_TRUE(s.contains("F9 Generate")) << s.dump();
    }
    std::string lastSlot = upper(screens.back());
    int lastCol = 5 + (static_cast<int>(screens.size()) - 1) * 12;
    s = t.waitForAt(15, lastCol, lastSlot);
    ASSERT_TRUE(s.startsAt(15, lastCol, lastSlot)) << s.dump();
    EXPECT_TRUE(s.startsAt(6, 28, upper(output) + " ")) << s.dump();
    EXPECT_TRUE(s.startsAt(10, 28, upper(tpl) + " ")) << s.dump();
    t.keys("F9");
}

// The lines of a file whose lines end in CR LF.
std::vector<std::string> dosFileLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::string data = readFile(file), line;
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == '\r' && data[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else {
            line += data[i];
        }
    }
    return lines;
}

// The generator run again headless on the interface file the form left, in the project directory,
// with the clock of the pane; keys is a key script, empty for a batch run (no keys at all).
int headlessRun(const ChainSandbox& sb, const std::string& keys) {
    std::string env =
        "env -u VANTOR_KEYS -u VANTOR_SCREEN_LOG VANTOR_CONSOLE=headless VANTOR_NOW='2026-03-04 05:06:07' ";
    if (!keys.empty()) {
        writeFile(sb.scratch.root / "keys.txt", keys);
        env += "VANTOR_KEYS=" + shellQuote((sb.scratch.root / "keys.txt").string()) + " ";
    }
    std::string command = "cd " + shellQuote(sb.proj.string()) + " && " + env + shellQuote(VANTOR_GENERATOR_PATH) +
                          " /bin/sh " + shellQuote(sb.work.string()) + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ChainRoad, MenuFormGeneratorAfterRunFormAndExit) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ChainSandbox sb;
    ASSERT_TRUE(fs::exists(sb.proj / "SCHEMA.TPL")) << "the example project's SQL template";
    TmuxSession t(sb.scratch.root, sb.paneScript());
    fillFormAndGenerate(t, "schema.sql", "schema.tpl", {"customer", "orders", "ordline"}, sb.proj);
    if (HasFatalFailure()) return;

    // The generator's screen at its end: the closing message in black on light grey.
    const std::string done = " Generation Completed.  Press Any Key to Continue. ";
    PaneScreen s = t.waitForAt(25, 13, done);
    ASSERT_TRUE(s.startsAt(25, 13, done)) << s.dump();
    EXPECT_EQ(s.firstOffColour(25, 13, static_cast<int>(done.size()), 0x70), 0) << s.dump();
    EXPECT_EQ(s.text(1, 1, 8), "Template") << s.dump();
    EXPECT_EQ(s.line(23), "Output:  " + upper((sb.proj / "SCHEMA.SQL").string())) << s.dump();
    EXPECT_EQ(s.text(11, 1, 3), "\u2550\u2550\u2550");
    EXPECT_TRUE(fs::exists(sb.work / kMessageFile));
    EXPECT_TRUE(fs::exists(sb.work / kScreenFile));

    // The interface file the form wrote.
    std::vector<std::string> gif = dosFileLines(sb.work / "VNTRC.GIF");
    ASSERT_EQ(gif.size(), 42u);
    EXPECT_EQ(gif[0], "VNTRC.GIF");
    EXPECT_EQ(gif[1], sb.proj.string());
    EXPECT_EQ(gif[2], "SCHEMA.SQL");
    EXPECT_EQ(gif[4], "SCHEMA.TPL");
    EXPECT_EQ(gif[6], "CUSTOMER");
    EXPECT_EQ(gif[7], "ORDERS");
    EXPECT_EQ(gif[8], "ORDLINE");
    EXPECT_EQ(gif[9], "");

    // Nothing went to the message file: the selector comes back in mode 7 with the previous
    // choices, both temporary files deleted unseen.
    t.type("x");
    s = t.waitUntil([](const PaneScreen& p) {
        return p.startsAt(15, 29, "ORDLINE") && p.contains("Application name: SCHEMA.SQL");
    });
    ASSERT_TRUE(s.contains("Application name: SCHEMA.SQL")) << s.dump();
    EXPECT_EQ(s.text(15, 5, 8), "CUSTOMER") << s.dump();
    EXPECT_EQ(s.text(15, 29, 7), "ORDLINE") << s.dump();
    EXPECT_FALSE(s.contains("Generator warning and error messages"));
    EXPECT_FALSE(fs::exists(sb.work / kMessageFile));
    EXPECT_FALSE(fs::exists(sb.work / kScreenFile));

    // F9 again: the output file exists now; answered "n", the form stays, the question gone.
    const std::string overwrite = "\u25C4File exists. Overwrite? N";
    t.keys("F9");
    s = t.waitForAt(6, 42, overwrite);
    ASSERT_TRUE(s.startsAt(6, 42, overwrite)) << s.dump();
    t.type("n");
    s = t.waitUntil([](const PaneScreen& p) { return !p.contains("Overwrite?"); });
    EXPECT_EQ(s.line(6), "\u2551        Application name: SCHEMA.SQL" + std::string(42, ' ') + "\u2551") << s.dump();

    // F10: back to the menu on " Program ", then Exit ends the chain.
    t.keys("F10");
    s = t.waitForAt(5, 3, " Generate your application by selecting a template ");
    ASSERT_TRUE(s.startsAt(5, 3, " Generate your application by selecting a template ")) << s.dump();
    EXPECT_EQ(s.text(2, 15, 10), " Program  ");
    EXPECT_EQ(s.firstOffColour(2, 15, 10, 0x70), 0) << s.dump();
    t.type("e");
    EXPECT_EQ(t.waitForExit(), 0) << t.screen().dump();
    EXPECT_TRUE(t.terminalRestored()) << t.screen().dump();

    // The generated schema: a table per screen, closed with a Ctrl-Z, byte for byte what a batch
    // run of the same choices writes.
    std::string sql = readFile(sb.proj / "SCHEMA.SQL");
    for (const char* table : {"CREATE TABLE CUSTOMER (", "CREATE TABLE ORDERS (", "CREATE TABLE ORDLINE ("})
        EXPECT_NE(sql.find(table), std::string::npos) << table << "\n" << sql;
    ASSERT_FALSE(sql.empty());
    EXPECT_EQ(sql.back(), '\x1a');
    EXPECT_EQ(headlessRun(sb, ""), 77);
    EXPECT_EQ(readFile(sb.proj / "SCHEMA.SQL"), sql);
}

// A message line as the viewer shows it: cut to 76 characters and marked with "+" when longer.
std::string shownMessage(const std::string& line) { return line.size() > 76 ? line.substr(0, 76) + "+" : line; }

TEST(ChainRoad, WarningGoesThroughTheMessageViewer) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ChainSandbox sb;
    writeFile(sb.proj / "WARN.TPL",
              dosLines({"<<LANGUAGE Plain text>>", "<<DESCRIPTION A warning on the road>>", "<<BEGIN>>",
                        "<<FOR EACH SCR>>", "table {{SCRNAME}}", "<<ENDFOR>>",
                        "<<WARNING  Check the keys of every table before the schema goes out to the users, twice>>",
                        "done"}));
    TmuxSession t(sb.scratch.root, sb.paneScript());
    fillFormAndGenerate(t, "warn.txt", "warn.tpl", {"customer", "orders"}, sb.proj, FormEntry::Picked,
                        "A warning on the road");
    if (HasFatalFailure()) return;

    const std::string done = " Generation Completed Abnormally.  Press Any Key to Continue. ";
    PaneScreen s = t.waitForAt(25, 7, done);
    ASSERT_TRUE(s.startsAt(25, 7, done)) << s.dump();
    EXPECT_EQ(s.firstOffColour(25, 7, static_cast<int>(done.size()), 0x70), 0) << s.dump();
    std::string messages = readFile(sb.work / kMessageFile);
    // The warning's lines are longer than the viewer's 76 characters.
    ASSERT_NE(messages.find("  CHECK THE KEYS OF EVERY TABLE BEFORE THE SCHEMA GOES OUT TO THE USERS, TWICE\r\n"),
              std::string::npos)
        << messages;
    std::vector<std::string> lines = dosFileLines(sb.work / kMessageFile);

    // Mode 6: the form, and over it the choice of showing or printing; "1" shows.
    const std::string showChoice = "1  Show the messages on the screen";
    t.type("x");
    s = t.waitFor(showChoice);
    ASSERT_TRUE(s.contains(showChoice)) << s.dump();
    EXPECT_TRUE(s.contains("Vantor V2.00 - Program Generator")) << s.dump();
    t.type("1");
    const std::string end = "No more messages. Press any key";
    s = t.waitForAt(25, 25, end);
    ASSERT_TRUE(s.startsAt(25, 25, end)) << s.dump();
    // The box over rows 12 to 24, its title centred on the bottom edge.
    const std::string title = " Generator warning and error messages ";
    EXPECT_TRUE(s.startsAt(24, 21, title)) << s.dump();
    EXPECT_EQ(s.firstOffColour(24, 21, static_cast<int>(title.size()), 0x70), 0) << s.dump();
    EXPECT_TRUE(s.startsAt(12, 1, "╒═")) << s.dump();
    ASSERT_LE(lines.size(), 9u) << messages;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int row = 13 + static_cast<int>(i);
        std::string want = shownMessage(lines[i]);
        std::string inside = " " + want;
        inside.resize(78, ' ');
        EXPECT_EQ(s.text(row, 2, 78), inside) << "row " << row << "\n" << s.dump();
        EXPECT_EQ(s.firstOffColour(row, 3, static_cast<int>(want.size()), 0x0B), 0) << "row " << row << "\n"
                                                                                    << s.dump();
    }
    EXPECT_FALSE(fs::exists(sb.work / kScreenFile));

    // A key: the form as it was. F8 and "2" print the messages, whole lines with CR LF.
    t.type("x");
    s = t.waitUntil([](const PaneScreen& p) {
        return !p.contains("Generator warning and error messages") && p.startsAt(15, 17, "ORDERS");
    });
    EXPECT_EQ(s.text(12, 3, 28), "3) Enter the screens to use.") << s.dump();
    EXPECT_TRUE(s.contains("Application name: WARN.TXT")) << s.dump();
    t.keys("F8");
    s = t.waitFor(showChoice);
    ASSERT_TRUE(s.contains(showChoice)) << s.dump();
    t.type("2");
    s = t.waitUntil([&](const PaneScreen& p) { return !p.contains(showChoice) && readFile(sb.printer) == messages; });
    EXPECT_EQ(readFile(sb.printer), messages) << s.dump();
    EXPECT_TRUE(s.contains("Application name: WARN.TXT")) << s.dump();

    // F10 deletes the message file; the menu comes back, and Exit ends the chain.
    t.keys("F10");
    s = t.waitForAt(5, 3, " Generate your application by selecting a template ");
    ASSERT_TRUE(s.startsAt(5, 3, " Generate your application by selecting a template ")) << s.dump();
    EXPECT_FALSE(fs::exists(sb.work / kMessageFile));
    t.type("e");
    EXPECT_EQ(t.waitForExit(), 0) << t.screen().dump();
    EXPECT_TRUE(t.terminalRestored()) << t.screen().dump();
    EXPECT_EQ(readFile(sb.proj / "WARN.TXT"), "table CUSTOMER\r\ntable ORDERS\r\ndone\r\n\x1a");
}

// eXecute Commands: a command typed into the first slot runs on a cleared screen (the terminal's
// own screen had a shell's lines on it) under its heading, waits for a key, and the menu comes back
// with the command kept in VNTRC.OPT.
TEST(ChainRoad, UserCommandRunsOnAClearedScreen) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ChainSandbox sb;
    TmuxSession t(sb.scratch.root, sb.paneScript("echo 'a line of the shell'; echo 'and another'\n"));
    PaneScreen s = t.waitForAt(5, 3, " Design a screen for your applications ");
    ASSERT_TRUE(s.startsAt(5, 3, " Design a screen for your applications ")) << s.dump();
    t.type("x");
    s = t.waitFor(" Execute Commands ");
    ASSERT_TRUE(s.contains(" Execute Commands ")) << s.dump();
    const std::string command = "echo hello from the menu";
    t.type(command);
    s = t.waitForAt(12, 10, command);
    ASSERT_TRUE(s.startsAt(12, 10, command)) << s.dump();
    t.keys("Enter");

    const std::string back = "Press any key to return to Vantor";
    s = t.waitFor(back);
    ASSERT_TRUE(s.contains(back)) << s.dump();
    EXPECT_EQ(s.line(1), "") << s.dump();
    EXPECT_EQ(s.line(2), "") << s.dump();
    EXPECT_EQ(s.line(3), "    Executing: " + command) << s.dump();
    EXPECT_EQ(s.line(5), "hello from the menu") << s.dump();
    EXPECT_EQ(s.line(7), back) << s.dump();
    EXPECT_FALSE(s.contains("a line of the shell")) << s.dump();
    EXPECT_EQ(readFile(sb.work / "VNTRC.OPT"), "1\r\n" + command + "\r\n");

    t.type("x");
    s = t.waitForAt(5, 3, " Execute commands from a menu ");
    ASSERT_TRUE(s.startsAt(5, 3, " Execute commands from a menu ")) << s.dump();
    t.type("e");
    EXPECT_EQ(t.waitForExit(), 0) << t.screen().dump();
    EXPECT_TRUE(t.terminalRestored()) << t.screen().dump();
}

// The example's template of everything: its five questions answered in the terminal (the input
// window's text added to, a list's second choice, a yes/no answer changed), four files written.
// They are what a headless run answering with the same keys writes.
TEST(ChainRoad, ExampleQuestionsAnsweredInTheTerminal) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ChainSandbox sb;
    ASSERT_TRUE(fs::exists(sb.proj / "ALL.TPL")) << "the example project's template of everything";
    TmuxSession t(sb.scratch.root, sb.paneScript());
    fillFormAndGenerate(t, "prog.c", "all.tpl", {"customer", "orders", "ordline"}, sb.proj);
    if (HasFatalFailure()) return;

    const std::string title = " Title of the data-entry program";
    PaneScreen s = t.waitFor(title);
    ASSERT_TRUE(s.contains(title)) << s.dump();
    EXPECT_TRUE(s.startsAt(16, (80 - static_cast<int>(title.size())) / 2, title)) << s.dump();
    EXPECT_TRUE(s.startsAt(18, 2, "Order entry ")) << s.dump();
    EXPECT_EQ(s.firstOffColour(18, 2, 78, 0x70), 0) << s.dump();
    EXPECT_TRUE(s.startsAt(20, 18, " Enter information and press ")) << s.dump();
    EXPECT_EQ(s.line(24), "") << "the status line is blanked while a question is asked\n" << s.dump();
    t.keys("End");
    t.type(" desk");
    s = t.waitForAt(18, 2, "Order entry desk");
    ASSERT_TRUE(s.startsAt(18, 2, "Order entry desk")) << s.dump();
    t.keys("Enter");

    const std::string records = " Record files: comma or tab separated";
    s = t.waitFor(records);
    ASSERT_TRUE(s.startsAt(15, 40 - static_cast<int>(records.size()) / 2, records)) << s.dump();
    EXPECT_TRUE(s.startsAt(17, 3, "CSV")) << s.dump();
    EXPECT_TRUE(s.startsAt(17, 16, "TSV")) << s.dump();
    t.keys("Right");
    s = t.waitUntil([](const PaneScreen& p) { return p.at(17, 16).bg == coloursOf(0x70).bg; });
    EXPECT_EQ(s.firstOffColour(17, 16, 3, 0x70), 0) << "TSV selected\n" << s.dump();
    EXPECT_EQ(s.firstOffColour(17, 3, 3, 0x0F), 0) << s.dump();
    t.keys("Enter");

    const std::string echo = " Show each record after it was saved?";
    s = t.waitFor(echo);
    ASSERT_TRUE(s.startsAt(16, (80 - static_cast<int>(echo.size())) / 2, echo)) << s.dump();
    EXPECT_TRUE(s.startsAt(18, 35, " Yes ")) << s.dump();
    EXPECT_EQ(s.firstOffColour(18, 35, 5, 0x70), 0) << s.dump();
    t.keys("Right");
    s = t.waitUntil([](const PaneScreen& p) { return p.at(18, 40).bg == coloursOf(0x70).bg; });
    EXPECT_TRUE(s.startsAt(18, 40, " No ")) << s.dump();
    EXPECT_EQ(s.firstOffColour(18, 40, 4, 0x70), 0) << s.dump();
    EXPECT_EQ(s.firstOffColour(18, 35, 5, 0x0F), 0) << s.dump();
    t.keys("Enter");

    // The data dictionary's two questions keep their first answers.
    s = t.waitFor(" How much to say about each field");
    ASSERT_TRUE(s.contains(" How much to say about each field")) << s.dump();
    t.keys("Enter");
    s = t.waitFor(" Include a picture of each screen?");
    ASSERT_TRUE(s.contains(" Include a picture of each screen?")) << s.dump();
    t.keys("Enter");

    const std::string done = " Generation Completed.  Press Any Key to Continue. ";
    s = t.waitForAt(25, 13, done);
    ASSERT_TRUE(s.startsAt(25, 13, done)) << s.dump();
    t.type("x");
    s = t.waitFor("Application name: PROG.C");
    ASSERT_TRUE(s.contains("Application name: PROG.C")) << s.dump();
    t.keys("F10");
    t.waitForAt(5, 3, " Generate your application by selecting a template ");
    t.type("e");
    EXPECT_EQ(t.waitForExit(), 0) << t.screen().dump();
    EXPECT_TRUE(t.terminalRestored()) << t.screen().dump();

    const std::vector<std::string> written = {"PROG.C", "PROG.H", "SCHEMA.SQL", "DICT.TXT"};
    std::vector<std::string> inTerminal;
    for (const auto& name : written) {
        inTerminal.push_back(readFile(sb.proj / name));
        EXPECT_FALSE(inTerminal.back().empty()) << name;
        fs::remove(sb.proj / name);
    }
    EXPECT_NE(inTerminal[0].find("Order entry desk"), std::string::npos) << inTerminal[0];
    EXPECT_EQ(headlessRun(sb, "<End> desk<Enter><Right><Enter><Right><Enter><Enter><Enter>"), 77);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(readFile(sb.proj / written[i]), inTerminal[i]) << written[i];
}

// Screen Editor: without a designer the chain says so on the terminal's own screen and waits for
// Enter; with one it runs it in the project directory. Either way the menu comes back on its
// first choice.
TEST(ChainRoad, ScreenEditorChoice) {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    for (bool designer : {false, true}) {
        SCOPED_TRACE(designer ? "designer set" : "no designer");
        ChainSandbox sb;
        TmuxSession t(sb.scratch.root,
                      sb.paneScript(designer ? "export VANTOR_DESIGNER='echo designed > DESIGNED.TXT'\n" : ""));
        const std::string first = " Design a screen for your applications ";
        PaneScreen s = t.waitForAt(5, 3, first);
        ASSERT_TRUE(s.startsAt(5, 3, first)) << s.dump();
        t.type("s");
        if (!designer) {
            s = t.waitFor("Press Enter to continue.");
            ASSERT_TRUE(s.contains("Vantor: no screen designer is set.")) << s.dump();
            t.keys("Enter");
        }
        // The menu is started afresh: wait for it to be drawn again after it has gone.
        s = t.waitUntil([&](const PaneScreen& p) { return p.startsAt(5, 3, first) && !p.contains("Press Enter"); });
        ASSERT_TRUE(s.startsAt(5, 3, first)) << s.dump();
        if (designer) {
            s = t.waitUntil([&](const PaneScreen&) { return fs::exists(sb.proj / "DESIGNED.TXT"); });
            EXPECT_EQ(readFile(sb.proj / "DESIGNED.TXT"), "designed\n");
        }
        t.type("e");
        EXPECT_EQ(t.waitForExit(), 0) << t.screen().dump();
        EXPECT_TRUE(t.terminalRestored()) << t.screen().dump();
    }
}

}  // namespace
}  // namespace vantor::test
