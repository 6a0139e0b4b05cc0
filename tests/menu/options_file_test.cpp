// Reading and writing the options file, including files written by hand or damaged.
#include <gtest/gtest.h>

#include "menu/options_file.h"
#include "menu_fixture.h"

namespace vantor::test {
namespace {

// Both texts are std::string rather than const char* so that a case can carry NUL bytes with an
// explicit length.
struct ReadCase {
    const char* name;
    std::string file;
    int selection;
    std::vector<std::string> slots;  // the first slots; the rest must be empty
};

TEST(OptionsFile, ReadsNumberAndCommands) {
    std::string long1000(1000, 'q');
    std::string many = "4\r\n";
    for (int i = 1; i <= 5000; ++i) many += "cmd" + std::to_string(i) + "\r\n";
    // A few rows depend on exact lengths. In the cut number line the first 50 characters are the 2
    // and 49 blanks, so the 9 is never seen. In the block row 1 + 510 bytes put the CR at byte 512
    // and the LF at 513. The junk row passes the length 11 because a plain literal would stop at
    // its NUL. The Ctrl-Z literal is split since the e of echo would otherwise be taken as another
    // hex digit of \x1A.
    ReadCase cases[] = {
        {"number and three commands", "2\r\nls\r\necho a\r\nmake\r\n", 2, {"ls", "echo a", "make"}},
        {"no final line end", "3\r\nls", 3, {"ls"}},
        {"LF or CR alone end lines", "5\nls\recho b\n\nx\r\n", 5, {"ls", "echo b", "", "x"}},
        {"Ctrl-Z ends the file", "1\r\nls\r\n\x1A" "echo hidden\r\n", 1, {"ls"}},
        {"empty file", "", 1, {}},
        {"number not a number", "two\r\nls\r\n", 1, {"ls"}},
        {"number with blanks", "  7 \r\nls\r\n", 7, {"ls"}},
        {"number past 50 characters is cut", "2" + std::string(60, ' ') + "9\r\nls\r\n", 2, {"ls"}},
        {"long number line is not a number", std::string(1000, '7') + "\r\nls\r\n", 1, {"ls"}},
        {"commands cut to 60", "1\r\n" + long1000 + "\r\nnext\r\n", 1, {std::string(60, 'q'), "next"}},
        // The file is read in blocks of 512: here a CR ends the first block and its LF starts the next.
        {"CR LF across a block end", "3" + std::string(510, ' ') + "\r\nls\r\n", 3, {"ls"}},
        {"junk bytes", std::string("\x01\xFF\r\n\0\x02zz\x80\r\n", 11) + "\x1B[2J\r\n", 1,
         {std::string("\0\x02zz\x80", 5), "\x1B[2J"}},
    };
    for (const ReadCase& c : cases) {
        MenuSandbox sb("read");
        writeFile(sb.options(), c.file);
        CommandSlots got;
        // Left over from an earlier use: reading must clear the slots that the file does not fill.
        got.slot[9] = "stale";
        readOptionsFile(sb.work.string() + "/", got);
        EXPECT_EQ(got.selection, c.selection) << c.name;
        for (int n = 0; n < kCommandSlots; ++n)
            EXPECT_EQ(got.slot[n], n < static_cast<int>(c.slots.size()) ? c.slots[n] : "") << c.name << ", slot " << n + 1;
    }
    // Far more commands than slots: the surplus lines must not displace the first ones, so slot[9]
    // still holds cmd10.
    MenuSandbox sb("read-many");
    writeFile(sb.options(), many);
    CommandSlots got;
    readOptionsFile(sb.work.string() + "/", got);
    EXPECT_EQ(got.selection, 4);
    EXPECT_EQ(got.slot[0], "cmd1");
    EXPECT_EQ(got.slot[9], "cmd10");
}

TEST(OptionsFile, MissingOrUnreadableFileGivesEmptySlots) {
    MenuSandbox sb("missing");
    CommandSlots got;
    got.slot[0] = "stale";
    // A valid number other than the default, so the check for 1 shows that a failed read resets
    // the selection too.
    got.selection = 5;
    readOptionsFile(sb.work.string() + "/", got);
    EXPECT_EQ(got.selection, 1);
    EXPECT_EQ(got.slot[0], "");
    fs::create_directories(sb.options());  // a directory by that name cannot be read
    // Set again because the first read has already cleared it; without this the last check would
    // prove nothing.
    got.slot[0] = "stale";
    readOptionsFile(sb.work.string() + "/", got);
    EXPECT_EQ(got.slot[0], "");
}

// The number is one more than the count of filled slots before the selected one. With 1, 3 and 5
// filled, selecting 5 gives 3. Selecting the empty slot 4 also gives 3, which is where the command
// of slot 5 lands once the file is read back.
TEST(OptionsFile, SavedNumberSkipsEmptySlotsBefore) {
    struct Case {
        std::vector<int> filled;
        int selected, number;
    } cases[] = {{{1, 3, 5}, 5, 3}, {{1, 3, 5}, 1, 1}, {{1, 3, 5}, 4, 3}, {{}, 7, 1},
                 {{2}, 2, 1},       {{10}, 10, 1},     {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 10}};
    for (const Case& c : cases) {
        CommandSlots s;
        for (int n : c.filled) s.slot[n - 1] = "c" + std::to_string(n);
        EXPECT_EQ(savedNumber(s, c.selected), c.number) << "selected " << c.selected;
    }
}

TEST(OptionsFile, SaveWritesNumberAndNonEmptySlotsAndReadsBack) {
    MenuSandbox sb("save");
    CommandSlots s;
    s.slot[0] = "ls -l";
    s.slot[2] = "make all";
    // 60 characters is the longest command the reader keeps, so this one must come back uncut.
    s.slot[4] = std::string(60, 'z');
    std::string dir = sb.work.string() + "/";
    ASSERT_EQ(saveOptionsFile(dir, s, 5), SaveResult::Saved);
    EXPECT_EQ(readFile(sb.options()), "3\r\nls -l\r\nmake all\r\n" + std::string(60, 'z') + "\r\n");
    CommandSlots back;
    readOptionsFile(dir, back);
    // Empty slots are not written, so the commands close up on reading: slot[4] comes back as
    // slot[2], and the saved number 3 points at it.
    EXPECT_EQ(back.slot[back.selection - 1], s.slot[4]);
}

TEST(OptionsFile, SaveFailsWhenTheFileCannotBeCreated) {
    MenuSandbox sb("save-fail");
    CommandSlots s;
    s.slot[0] = "ls";
    EXPECT_EQ(saveOptionsFile((sb.root / "no-such-dir").string() + "/", s, 1), SaveResult::NotCreated);
    // /dev/full is a Linux device that opens normally but fails each write with "no space left";
    // hosts without it skip this part.
    if (fs::exists("/dev/full")) {
        // A disk that fills up while writing is no success.
        fs::create_symlink("/dev/full", sb.options());
        // The open succeeds through the link, so the failure has to be noticed while writing or
        // flushing, and it is told apart from NotCreated.
        EXPECT_EQ(saveOptionsFile(sb.work.string() + "/", s, 1), SaveResult::NotWritten);
    }
}

// Accepted are the signed 16-bit range, one sign and blanks around the number, but not blanks
// inside it, a lone sign or hex. Input far too long for an int must fail rather than wrap.
TEST(OptionsFile, WholeNumbers) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"12", true, 12},     {" -3\t", true, -3}, {"+4", true, 4},  {"32767", true, 32767},
                 {"-32768", true, -32768}, {"32768", false, 0}, {"", false, 0}, {"-", false, 0},
                 {"1 2", false, 0},   {"0x10", false, 0},  {"99999999999999999999", false, 0}};
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(parseWholeNumber(c.text, v), c.ok) << c.text;
        // In the refused rows the value is only a filler, so it is not compared.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // Out-of-range selections move to the nearer end of 1 to 10, not back to a default.
    EXPECT_EQ(clampSelection(0), 1);
    EXPECT_EQ(clampSelection(11), 10);
    EXPECT_EQ(clampSelection(-32768), 1);
    EXPECT_EQ(clampSelection(4), 4);
}

}  // namespace
}  // namespace vantor::test
