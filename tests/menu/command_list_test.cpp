// The command list end to end: editing the ten slots, Esc and Enter, saving the options file and
// running the selected command through the interpreter, and what happens when that fails.
#include <gtest/gtest.h>

#include "menu/command_list.h"
#include "menu_fixture.h"
#include "platform/dos_files.h"

namespace vantor::test {
namespace {

// Slot n as shown: 60 characters from column 10 of row n + 11.
std::string slotText(const Shot& s, int n) { return s.text(10, n + 11, 60); }
std::string padded(const std::string& t) { return t + std::string(60 - t.size(), ' '); }

// The slot the editor works on: the cursor stands in it and it is black on light grey.
int editedSlot(const Shot& s) {
    int n = s.cursor.row - 11;
    if (n < 1 || n > kCommandSlots || !s.cursor.visible()) return 0;
    for (int col = 10; col < 70; ++col)
        if (s.attr(col, s.cursor.row) != 0x70) return 0;
    for (int other = 1; other <= kCommandSlots; ++other)
        if (other != n && s.attr(10, other + 11) != 0x07) return 0;
    return n;
}

TEST(CommandList, ShowsTheFileAndStartsOnTheSavedSelection) {
    MenuSandbox sb("show");
    writeFile(sb.options(), "2\r\nls\r\necho a\r\nmake\r\n");
    sb.run("3", "<Enter>");
    const Shot& s = sb.shot(2);
    EXPECT_EQ(slotText(s, 1), padded("ls"));
    EXPECT_EQ(slotText(s, 2), padded("echo a"));
    EXPECT_EQ(slotText(s, 3), padded("make"));
    for (int n = 4; n <= 10; ++n) EXPECT_EQ(slotText(s, n), padded("")) << n;
    EXPECT_EQ(editedSlot(s), 2);
    EXPECT_EQ(s.cursor.col, 10);
}

TEST(CommandList, SelectionOutsideTheListIsClamped) {
    struct Case {
        const char* number;
        int slot;
    } cases[] = {{"0", 1}, {"-4", 1}, {"11", 10}, {"999", 10}, {"junk", 1}, {"10", 10}};
    for (const Case& c : cases) {
        MenuSandbox sb("clamp");
        writeFile(sb.options(), std::string(c.number) + "\r\na\r\nb\r\n");
        sb.run("3", "<Enter>");
        EXPECT_EQ(editedSlot(sb.shot(2)), c.slot) << c.number;
    }
}

TEST(CommandList, UpAndDownWrapOtherKeysStay) {
    MenuSandbox sb("wrap");
    sb.run("3", "<Enter><Up><Up><Down><Down><Down><Tab><F5><PgDn>");
    std::vector<int> want = {1, 10, 9, 10, 1, 2, 2, 2, 2};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(editedSlot(sb.shot(i + 2)), want[i]) << "read " << i + 2;
}

TEST(CommandList, EnterSavesCompactedAndRunsTheSelectedCommand) {
    MenuSandbox sb("save");
    // Slots 1, 3 and 5 filled, slot 5 selected.
    EXPECT_EQ(sb.run("3", "<Enter>echo one<Down><Down>echo three<Down><Down>echo five<Enter><Enter>e"), 44);
    EXPECT_EQ(readFile(sb.options()), "3\r\necho one\r\necho three\r\necho five\r\n");
    EXPECT_EQ(readFile(sb.argLog), "[-c][echo five]\n");
    // The pause after the command: what ran, then the prompt on a line of its own.
    const Shot& pause = sb.shot(sb.shots.size() - 1);
    EXPECT_EQ(pause.text(5, 3, 21), "Executing: echo five ");
    EXPECT_EQ(pause.row(6), padded("Press any key to return to Vantor") + std::string(20, ' '));
    EXPECT_EQ(pause.row(1), std::string(80, ' '));
    EXPECT_FALSE(pause.cursor.visible());
    // Back on the menu bar afterwards, on eXecute.
    EXPECT_EQ(sb.lastShot().attr(30, 2), 0x70);

    // The next start selects the same command.
    sb.run("3", "<Enter>");
    EXPECT_EQ(editedSlot(sb.shot(2)), 3);
    EXPECT_EQ(slotText(sb.shot(2), 3), padded("echo five"));
}

TEST(CommandList, EscKeepsEditsInMemoryAndSavesNothing) {
    MenuSandbox sb("esc");
    writeFile(sb.options(), "1\r\nold one\r\n");
    // Overwrite "old" with "new", leave with Esc, come back: the edit is still there.
    sb.run("3", "<Enter>new<Esc><Enter><Esc>");
    EXPECT_EQ(readFile(sb.options()), "1\r\nold one\r\n");
    EXPECT_EQ(slotText(sb.shot(sb.shots.size() - 1), 1), padded("new one"));
    EXPECT_FALSE(fs::exists(sb.argLog));
    // Enter after an Esc saves the kept edits.
    sb.run("3", "<Enter>new<Esc><Enter><Enter><Enter>");
    EXPECT_EQ(readFile(sb.options()), "1\r\nnew one\r\n");
    EXPECT_EQ(readFile(sb.argLog), "[-c][new one]\n");
}

TEST(CommandList, AfterEnterTheFileIsReadAgain) {
    MenuSandbox sb("reread");
    // The command rewrites the options file; the list shows the new content next time.
    fs::path rewrite = sb.root / "w.sh";
    writeFile(rewrite, "printf '1\\r\\nafter\\r\\n' > '" + sb.options().string() + "'\n");
    writeFile(sb.options(), "1\r\nsh " + rewrite.string() + "\r\n");
    sb.runWith({"/bin/sh", sb.work.string(), "3"}, keysOf("<Enter><Enter><Enter><Enter>"));
    EXPECT_EQ(slotText(sb.lastShot(), 1), padded("after"));
}

TEST(CommandList, CommandOf60CharactersRunsWhole) {
    MenuSandbox sb("sixty");
    std::string cmd = "echo " + std::string(55, 'x');
    // Filling the last position ends the edit; the slot is edited again and Enter runs it.
    sb.run("3", "<Enter>" + cmd + "<Enter>");
    EXPECT_EQ(readFile(sb.argLog), "[-c][" + cmd + "]\n");
    // A longer line in the file is cut to the 60 characters that run.
    MenuSandbox sb2("long");
    writeFile(sb2.options(), "1\r\n" + cmd + std::string(940, 'y') + "\r\n");
    sb2.run("3", "<Enter><Enter>");
    EXPECT_EQ(readFile(sb2.argLog), "[-c][" + cmd + "]\n");
}

TEST(CommandList, CommandAloneRunsTheInterpreterInteractively) {
    struct Case {
        const char* slot;
        const char* args;
        const char* row3;
    } cases[] = {{"command", "\n", "Type EXIT and press Enter at the prompt to return to Vantor"},
                 {"COMMAND", "[-c][COMMAND]\n", "Executing: COMMAND"},
                 {"command ", "\n", "Type EXIT and press Enter at the prompt to return to Vantor"}};
    for (const Case& c : cases) {
        MenuSandbox sb("command");
        writeFile(sb.options(), std::string("1\r\n") + c.slot + "\r\n");
        sb.run("3", "<Enter><Enter><Enter>");
        EXPECT_EQ(readFile(sb.argLog), c.args) << c.slot;
        const Shot& pause = sb.shot(sb.shots.size() - 1);
        EXPECT_EQ(pause.text(5, 3, static_cast<int>(std::string(c.row3).size())), c.row3) << c.slot;
    }
}

TEST(CommandList, InterpreterThatCannotStartIsReportedAndTheMenuGoesOn) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {{"missing", " is missing"}, {"not-executable", ""}};
    for (const Case& c : cases) {
        MenuSandbox sb(c.name);
        fs::path interp = sb.root / "nowhere" / "sh";
        if (std::string(c.name) == "not-executable") {
            interp = sb.root / "plain.txt";
            writeFile(interp, "echo\n");
        }
        writeFile(sb.options(), "1\r\nls\r\n");
        // Enter runs; a key for "continue", one for "return", then Exit.
        EXPECT_EQ(sb.runWith({interp.string(), sb.work.string(), "3"}, keysOf("<Enter><Enter>ab" "e")), 44) << c.name;
        const Shot& notice = sb.shot(3);
        std::string want = c.text.empty() ? "There was an error while loading " + interp.string() : interp.string() + c.text;
        EXPECT_EQ(notice.text(5, 5, static_cast<int>(want.size())), want) << c.name;
        EXPECT_EQ(notice.text(5, 7, 26), "Press any key to continue.") << c.name;
        EXPECT_EQ(sb.shot(4).text(1, 8, 33), "Press any key to return to Vantor") << c.name;
        EXPECT_EQ(readFile(sb.options()), "1\r\nls\r\n") << c.name;  // saved before the run, nothing lost
    }
}

TEST(CommandList, StartFailureTexts) {
    struct Case {
        int error;
        const char* text;
    } cases[] = {{doserr::FileNotFound, "/bin/sh is missing"},
                 {doserr::PathNotFound, "/bin/sh is missing"},
                 {doserr::InsufficientMemory, "Not enough memory for /bin/sh"},
                 {doserr::AccessDenied, "There was an error while loading /bin/sh"},
                 {doserr::InvalidFormat, "There was an error while loading /bin/sh"}};
    for (const Case& c : cases) EXPECT_EQ(startFailureText(c.error, "/bin/sh"), c.text) << c.error;
}

TEST(CommandList, OptionsFileThatCannotBeWrittenStillRunsAndKeepsTheEdits) {
    MenuSandbox sb("unwritable");
    fs::create_directories(sb.options());  // a directory in the file's place
    sb.run("3", "<Enter>echo hi<Enter>k<Enter><Enter>");
    // read 1 the bar, 2 to 9 the typing and Enter, 10 the notice, 11 the pause
    const Shot& notice = sb.shot(10);
    EXPECT_EQ(notice.text(1, 25, 25), "Unable to open VNTRC.OPT ");
    EXPECT_EQ(notice.attr(1, 25), 0x07);
    EXPECT_EQ(readFile(sb.argLog), "[-c][echo hi]\n");
    EXPECT_EQ(sb.shot(11).row(25), std::string(80, ' '));  // the notice is gone while the command runs
    // Back in the list the typed command is still there.
    EXPECT_EQ(slotText(sb.lastShot(), 1), padded("echo hi"));
    EXPECT_EQ(editedSlot(sb.lastShot()), 1);
}

TEST(CommandList, DamagedOptionsFilesLeaveTheMenuUsable) {
    std::string many;
    for (int i = 0; i < 3000; ++i) many += std::string(1000, static_cast<char>('a' + i % 26)) + "\r\n";
    std::string junk("\xFF\xFE\0\0garbage\x1B[31m\r\r\n\n\x07\x08\x7F", 23);
    for (const std::string& file : {many, junk, std::string(200000, '\0')}) {
        MenuSandbox sb("damaged");
        writeFile(sb.options(), file);
        EXPECT_EQ(sb.run("3", "<Enter><Esc>e"), 44);
        EXPECT_EQ(editedSlot(sb.shot(2)), 1);
        EXPECT_EQ(readFile(sb.options()), file);  // nothing saved, nothing lost
    }
    MenuSandbox sb("damaged-many");
    writeFile(sb.options(), many);
    sb.run("3", "<Enter>");
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(slotText(sb.shot(2), n), std::string(60, static_cast<char>('a' + (n) % 26))) << n;
}

}  // namespace
}  // namespace vantor::test
