// The form run end to end on the headless console: defaults, the checks of F9 with their markers
// and cursor, the interface file, the after-run modes and the function keys.
#include <gtest/gtest.h>

#include "selector/pick_list.h"
#include "selector_fixture.h"

namespace vantor::test {
namespace {

// Each mark takes three bytes in UTF-8 but one column on the screen. rowFrom takes a column, while
// substr and size count bytes, so the two counts differ as soon as a mark is in the string.
const std::string kLeft = "\u25C4";   // 11h as the PC shows it
const std::string kRight = "\u25BA";  // 10h
const std::string kUp = "\u25B2";     // 1Eh

// Fills the form from field 2 on: output name, template name, then the screen slots in order.
std::string fillForm(const std::string& output, const std::string& tpl, const std::vector<std::string>& slots) {
    // Typing starts in field 2, where mode 2 puts the cursor. Each pair of Tabs steps over a
    // directory field, first 3 and then 5, so both keep the current directory they got as default.
    std::string keys = output + "<Tab><Tab>" + tpl + "<Tab><Tab>";
    // An empty entry adds a Tab alone, which keeps the later slots in place: {"A", "X", "", "Y"}
    // leaves slot 3 blank and puts Y in slot 4.
    for (const std::string& s : slots) keys += s + "<Tab>";
    return keys;
}

// Ends every line with CR LF, the last one too, and adds no padding. A short list therefore gives
// a short file, while the tests that compare written output first resize the list to 42 lines.
std::string gifText(const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& l : lines) t += l + "\r\n";
    return t;
}

// Mode 2 takes no earlier choices, so the three directory fields show the current directory, which
// the sandbox has set to its proj directory.
TEST(SelectorForm, FreshFormShowsCurrentDirectoryAndStartsOnTheName) {
    SelectorSandbox sb("fresh");
    writeFile(sb.work / "qde$$$$$.tmp", "x\r\n");
    writeFile(sb.work / "qdp$$$$$.tmp", "y");
    EXPECT_EQ(sb.run("2", "<F10>"), 0);
    const Frame& f = sb.frame(1);
    // The directory fields are 50 columns wide from column 28, so they end at 77; two blanks and
    // the frame in column 80 follow. The padding is computed as 50 minus the path length, so the
    // sandbox path must not be longer than 50 characters.
    for (int row : {5, 9, 13}) EXPECT_EQ(f.rowFrom(row, 28), sb.proj.string() + std::string(50 - sb.proj.string().size(), ' ') + "  \u2551") << row;
    EXPECT_EQ(f.cursor(), "28,6 on");
    // attr takes the column first and the row second, like the cursor text, but rowFrom takes the
    // row first. Swapping them reads a different cell without any error.
    EXPECT_EQ(f.attr(28, 6), 0x70);
    // F10 deletes both temporary files, in mode 2 too.
    EXPECT_FALSE(fs::exists(sb.work / "qde$$$$$.tmp"));
    EXPECT_FALSE(fs::exists(sb.work / "qdp$$$$$.tmp"));
    EXPECT_FALSE(fs::exists(sb.work / "VNTRC.GIF"));
}

// One F9 has to report the template and the screens together; the check does not stop at the first
// error. The cursor goes to the last slot marked, not to the template name.
TEST(SelectorForm, MissingTemplateAndScreensAreAllMarked) {
    SelectorSandbox sb("missing");
    makeProject(sb);
    EXPECT_EQ(sb.run("2", fillForm("DEMO.PRG", "NONE.TPL", {"A", "X", "", "Y"}) + "<F9><F10>"), 0);
    const Frame& f = sb.lastRead();
    // The 27 is in bytes: three for the triangle and 24 for the message.
    EXPECT_EQ(f.rowFrom(10, 42).substr(0, 27), kLeft + "Template does not exist.");
    EXPECT_EQ(f.rowFrom(14, 28).rfind(kRight + " Screen(s) missing", 0), 0u);
    // Slots start at columns 5, 17, 29, 41, 53 and 65. A missing screen gets one mark right before
    // its slot, here in column 16, so column 15 stays blank.
    EXPECT_EQ(f.rowFrom(15, 15).rfind(" " + kRight + "X", 0), 0u);  // slot 2
    EXPECT_EQ(f.rowFrom(15, 39).rfind(" " + kRight + "Y", 0), 0u);  // slot 4
    EXPECT_EQ(f.attr(16, 15), 0x0B);
    EXPECT_EQ(f.rowFrom(15, 3).rfind("  A", 0), 0u);  // an existing screen gets no marker
    EXPECT_EQ(f.cursor(), "41,15 on");                // the later of the two slots
    EXPECT_FALSE(fs::exists(sb.work / "VNTRC.GIF"));
}

TEST(SelectorForm, DuplicateScreensMarkTheLaterSlot) {
    SelectorSandbox sb("dups");
    makeProject(sb);
    writeFile(sb.proj / "CUST.SCR", "c");
    // Slots 2 and 9 both CUST; the empty slots between them do not count as duplicates.
    std::vector<std::string> slots = {"A", "CUST", "", "", "", "", "", "", "CUST"};
    EXPECT_EQ(sb.run("2", fillForm("DEMO.PRG", "T.TPL", slots) + "<F9><F10>"), 0);
    const Frame& f = sb.lastRead();
    // Two marks stand for a duplicate and one for a missing screen, in the message as well as
    // beside the slot. CUST.SCR is created above so that the missing-screen check has nothing to
    // report here.
    EXPECT_EQ(f.rowFrom(14, 28).rfind(kRight + kRight + " Duplicate Screen(s)", 0), 0u);
    // Slot 9 is the third in the second row, so it starts at column 5 + 2 * 12 = 29 and its two
    // marks take columns 27 and 28.
    EXPECT_EQ(f.rowFrom(16, 27).rfind(kRight + kRight + "CUST", 0), 0u);  // slot 9
    EXPECT_EQ(f.rowFrom(15, 15).rfind("  CUST", 0), 0u);                  // slot 2
    EXPECT_EQ(f.cursor(), "29,16 on");
    EXPECT_FALSE(fs::exists(sb.work / "VNTRC.GIF"));
}

TEST(SelectorForm, OutputNameNeedsAnExtension) {
    // A name that ends in a dot has an empty extension, and it is refused like a name with no dot
    // at all.
    for (const std::string name : {"DEMO", "DEMO."}) {
        SelectorSandbox sb("ext");
        makeProject(sb);
        EXPECT_EQ(sb.run("2", fillForm(name, "T.TPL", {"A"}) + "<F9><F10>"), 0);
        const Frame& f = sb.lastRead();
        // The whole rest of the row is compared: the mark in column 42, 26 characters of message
        // up to column 68, 11 blanks up to 79, then the frame. Leftover text behind the message
        // would fail here.
        EXPECT_EQ(f.rowFrom(6, 42), kLeft + "Must specify an extension." + std::string(11, ' ') + "\u2551") << name;
        EXPECT_EQ(f.cursor(), "28,6 on") << name;
        EXPECT_FALSE(fs::exists(sb.work / "VNTRC.GIF")) << name;
    }
}

TEST(SelectorForm, ExistingOutputIsOverwrittenOnlyAfterYes) {
    {
        SelectorSandbox sb("exists-n");
        makeProject(sb);
        writeFile(sb.proj / "DEMO.PRG", "old");
        EXPECT_EQ(sb.run("2", fillForm("DEMO.PRG", "T.TPL", {"A"}) + "<F9>n<F10>"), 0);
        // The last three frames are the read of the answer, the read that gets F10 and the exit
        // frame. lastRead would give the second of these, when the question is already gone.
        const Frame& ask = sb.frames.at(sb.frames.size() - 3);  // the read of the answer
        EXPECT_EQ(ask.rowFrom(6, 42).rfind(kLeft + "File exists. Overwrite? N", 0), 0u);
        // The cursor stands on the preset N: the text begins in column 43 and N is its 25th
        // character, so column 67.
        EXPECT_EQ(ask.cursor(), "67,6 on");
        const Frame& after = sb.lastRead();
        EXPECT_EQ(after.rowFrom(6, 40), std::string(40, ' ') + "\u2551");  // the question is gone
        EXPECT_EQ(after.cursor(), "28,6 on");
        EXPECT_FALSE(fs::exists(sb.work / "VNTRC.GIF"));
        EXPECT_EQ(readFile(sb.proj / "DEMO.PRG"), "old");
    }
    {
        SelectorSandbox sb("exists-y");
        makeProject(sb);
        writeFile(sb.proj / "DEMO.PRG", "old");
        // A wrong answer is asked again before Y is taken.
        EXPECT_EQ(sb.run("2", fillForm("DEMO.PRG", "T.TPL", {"A", "", "B"}) + "<F9>xy"), 88);
        std::string p = sb.proj.string();
        std::vector<std::string> lines = {"VNTRC.GIF", p, "DEMO.PRG", p, "T.TPL", p, "A", "", "B"};
        // One marker line, five lines for directories and names and 36 slots make 42. The nine
        // lines above are filled up with 33 empty ones, and the empty slot 2 keeps its own line so
        // that B stays in slot 3.
        lines.resize(42);
        EXPECT_EQ(readFile(sb.work / "VNTRC.GIF"), gifText(lines));
    }
}

// Errors found when the output path itself is tried. Most cases blame the name and put the cursor
// on field 2; the empty directory is blamed on the path, with an upward mark and the cursor on
// field 1.
TEST(SelectorForm, OutputDirectoryAndNameErrors) {
    struct Case {
        std::string dir;  // "@" stands for the sandbox root
        std::string name;
        std::string message;
        std::string cursor;
    } cases[] = {
        {"@/nodir", "DEMO.PRG", kLeft + "Error in file name", "28,6 on"},  // path not found
        {"", "DEMO.PRG", kUp + "Error in path name", "28,5 on"},  // file not found, but "" is no directory
        {"@/proj", "A B.PRG", kLeft + "Error in file name", "28,6 on"},
        {"@/proj", "A*.PRG", kLeft + "Error in file name", "28,6 on"},
        {"@/proj", "A?.PRG", kLeft + "Error in file name", "28,6 on"},
        {"@/proj", "A|B.PRG", kLeft + "Error in file name", "28,6 on"},
        {"@/proj", "A<B.PRG", kLeft + "Error in file name", "28,6 on"},
        {"@/proj", "A:B.PRG", kLeft + "Error in file name", "28,6 on"},
        {"@/proj", "A,B.PRG", kLeft + "Error in file name", "28,6 on"},
        {"@/proj", "A\\B.PRG", kLeft + "Error in file name", "28,6 on"},
        {"@/proj", "A/B.PRG", kLeft + "Error in file name", "28,6 on"},
        {"@/proj", "T.TPL/X.P", kLeft + "Error in file name", "28,6 on"},  // a file used as a directory
    };
    for (const Case& c : cases) {
        SelectorSandbox sb("outdir");
        makeProject(sb);
        std::string dir = c.dir;
        if (dir.rfind("@", 0) == 0) dir = sb.root.string() + dir.substr(1);
        std::string p = sb.proj.string();
        const std::string gif = gifText({"VNTRC.GIF", dir, c.name, p, "T.TPL", p, "A"});
        // The values go in through the interface file and mode 7, so that the form gets them
        // without typing and the script needs only F9 and F10.
        writeFile(sb.work / "VNTRC.GIF", gif);
        EXPECT_EQ(sb.run("7", "<F9><F10>"), 0);
        const Frame& f = sb.lastRead();
        EXPECT_EQ(f.rowFrom(6, 42).rfind(c.message, 0), 0u) << c.dir << " " << c.name << ": " << f.row(6);
        EXPECT_EQ(f.cursor(), c.cursor) << c.dir << " " << c.name;
        // The prepared file has seven lines and a written one has 42, so equal text proves that F9
        // left it alone.
        EXPECT_EQ(readFile(sb.work / "VNTRC.GIF"), gif) << c.name;  // not written again
        // Wherever the check fails, even on a directory that does not exist, the current directory
        // must be the one from before.
        EXPECT_EQ(fs::current_path(), sb.proj);
        EXPECT_FALSE(fs::exists(sb.work / "qdp$$$$$.tmp"));
    }
}

TEST(SelectorForm, GoodFormWritesTheInterfaceFileAndRestoresTheDirectory) {
    SelectorSandbox sb("good");
    makeProject(sb);
    // The output goes to a directory other than the current one. If both were the same, a check
    // that changed the directory and did not change back would pass unnoticed.
    fs::create_directories(sb.root / "out");
    std::string p = sb.proj.string();
    std::string out = (sb.root / "out").string();
    // Nine lines are enough to be read; the file written after F9 has all 42. The empty first slot
    // must survive the round trip, with A and B still in slots 2 and 3.
    writeFile(sb.work / "VNTRC.GIF", gifText({"VNTRC.GIF", out, "NEW.PRG", p, "T.TPL", p, "", "A", "B"}));
    EXPECT_EQ(sb.run("7", "<F9>"), 88);
    std::vector<std::string> lines = {"VNTRC.GIF", out, "NEW.PRG", p, "T.TPL", p, "", "A", "B"};
    lines.resize(42);
    EXPECT_EQ(readFile(sb.work / "VNTRC.GIF"), gifText(lines));
    EXPECT_EQ(fs::current_path(), sb.proj);
    const Frame& exit = sb.frames.back();
    EXPECT_EQ(exit.head.rfind("=== exit 88", 0), 0u);
    // A successful run leaves a blank screen behind, so all 25 rows of the exit frame must be
    // empty.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(exit.row(row), "") << row;
}

TEST(SelectorForm, InterfaceFileThatCannotBeWrittenKeepsTheFormOpen) {
    SelectorSandbox sb("nowrite");
    makeProject(sb);
    // Only the place of the interface file is removed. The project directory with the template and
    // the screen remains, so the form passes its checks and the failure comes from the write
    // itself.
    fs::remove_all(sb.work);  // the working directory is gone
    EXPECT_EQ(sb.run("2", fillForm("DEMO.PRG", "T.TPL", {"A"}) + "<F9><F10>"), 0);
    const Frame& f = sb.lastRead();
    EXPECT_NE(f.row(25).find("Could not write VNTRC.GIF"), std::string::npos) << f.row(25);
    // The form is still reading keys after the failure. That is why F10 can end the run with 0
    // instead of 88.
    EXPECT_EQ(f.head.rfind("=== read", 0), 0u);
}

TEST(SelectorForm, PreviousChoicesReadBack) {
    const std::string full = gifText({"VNTRC.GIF", "C:\\OUT", "DEMO.PRG", "C:\\TPL", "T.TPL", "C:\\SCR", "CUST",
                                      "", std::string(20, 'S'), std::string(100, 'p')});
    // Directories are cut at 80 characters and file names at 12. The file ends after field 2, so
    // field 3 must become empty.
    std::string tooLong = gifText({"VNTRC.GIF", std::string(90, 'd'), std::string(20, 'n')});
    struct Case {
        const char* what;
        std::string gif;
        // The marker must match the whole first line, in capitals. If it does not, the defaults
        // stay; if it does, fields beyond the end of a short file become empty and do not fall
        // back to the current directory.
        std::vector<std::pair<int, std::string>> fields;  // field number and value; "@" the current directory
    } cases[] = {
        {"whole file", full,
         {{1, "C:\\OUT"}, {2, "DEMO.PRG"}, {3, "C:\\TPL"}, {4, "T.TPL"}, {5, "C:\\SCR"}, {6, "CUST"}, {7, ""},
          {8, std::string(10, 'S')}, {9, std::string(10, 'p')}, {41, ""}}},
        {"values cut to their fields", tooLong, {{1, std::string(80, 'd')}, {2, std::string(12, 'n')}, {3, ""}}},
        {"foreign marker", gifText({"vntrc.gif", "C:\\OUT", "DEMO.PRG"}), {{1, "@"}, {2, ""}, {5, "@"}}},
        {"marker with more", gifText({"VNTRC.GIF.OLD", "C:\\OUT"}), {{1, "@"}}},
        {"truncated", gifText({"VNTRC.GIF", "C:\\OUT", "DEMO.PRG"}), {{1, "C:\\OUT"}, {2, "DEMO.PRG"}, {5, ""}, {6, ""}}},
        {"binary junk", std::string("\x01\x02\xFF\x00junk", 8) + std::string(5000, 'z'), {{1, "@"}, {2, ""}}},
        {"no file", "", {{1, "@"}, {3, "@"}, {5, "@"}}},
    };
    for (const Case& c : cases) {
        SelectorSandbox sb("prev");
        // An empty text means that no file is created at all, which is the "no file" case.
        if (!c.gif.empty()) writeFile(sb.work / "VNTRC.GIF", c.gif);
        auto m = openHeadlessMachine("");
        Selector s(*m);
        s.workDir = sb.work.string() + "/";
        // The defaults must be set before the file is read, because they are what remains in
        // fields 1, 3 and 5 when the file is refused.
        setFormDefaults(s.form);
        loadPreviousChoices(s);
        for (const auto& [field, value] : c.fields)
            EXPECT_EQ(s.form.fields[field], value == "@" ? sb.proj.string() : value) << c.what << " field " << field;
    }
}

TEST(SelectorForm, AfterRunModesDeleteTheirFilesAndShowThePreviousChoices) {
    // Both modes delete the data file and load the earlier choices. They differ in the message
    // file: mode 7 deletes it, while in mode 6 it is still there after Esc.
    for (const std::string mode : {"6", "7"}) {
        SelectorSandbox sb("prev");
        writeFile(sb.work / "VNTRC.GIF", gifText({"VNTRC.GIF", "C:\\OUT", "DEMO.PRG"}));
        writeFile(sb.work / "qde$$$$$.tmp", "message\r\n");
        writeFile(sb.work / "qdp$$$$$.tmp", "data");
        // Mode 6 asks what to do with the messages first (Esc: neither); the script then runs out.
        EXPECT_EQ(sb.run(mode, mode == "6" ? "<Esc>" : ""), 3) << mode;
        const Frame& f = sb.lastRead();
        EXPECT_EQ(f.rowFrom(6, 28).substr(0, 12), "DEMO.PRG    ") << mode;
        EXPECT_EQ(f.cursor(), "28,6 on") << mode;
        EXPECT_FALSE(fs::exists(sb.work / "qdp$$$$$.tmp")) << mode;
        EXPECT_EQ(fs::exists(sb.work / "qde$$$$$.tmp"), mode == "6") << mode;
    }
}

TEST(SelectorForm, RestoreFieldsReadsThePreviousChoicesAgain) {
    SelectorSandbox sb("restore");
    writeFile(sb.work / "VNTRC.GIF", gifText({"VNTRC.GIF", "C:\\OUT", "OLD.PRG"}));
    // Mode 2 starts empty; typing changes the name, F3 brings the stored one back.
    EXPECT_EQ(sb.run("2", "NEW<F3><F10>"), 0);
    // Frame 1 is the first read and each key leads to the next one. The three letters of NEW and
    // F3 are four keys, so frame 5 is the form after F3.
    EXPECT_EQ(sb.frame(1).rowFrom(6, 28).substr(0, 12), std::string(12, ' '));
    EXPECT_EQ(sb.frame(5).rowFrom(6, 28).substr(0, 12), "OLD.PRG     ");
    EXPECT_EQ(sb.frame(5).rowFrom(5, 28).substr(0, 8), "C:\\OUT  ");
    EXPECT_EQ(sb.frame(5).cursor(), "28,6 on");
}

TEST(SelectorForm, OtherModesRunNoForm) {
    // "22" shows that the whole mode text is compared and not just its first character. All three
    // modes end with 0 and leave the temporary files where they are.
    for (const std::string mode : {"", "3", "22"}) {
        SelectorSandbox sb("mode");
        writeFile(sb.work / "qde$$$$$.tmp", "x");
        writeFile(sb.work / "qdp$$$$$.tmp", "y");
        EXPECT_EQ(sb.run(mode, ""), 0) << mode;
        EXPECT_TRUE(fs::exists(sb.work / "qde$$$$$.tmp")) << mode;
        EXPECT_TRUE(fs::exists(sb.work / "qdp$$$$$.tmp")) << mode;
        EXPECT_FALSE(fs::exists(sb.work / "VNTRC.GIF")) << mode;
    }
}

TEST(SelectorForm, TemplatePickListWithInformationStrip) {
    SelectorSandbox sb("tplpick");
    // DESCRIPTION comes first in the template but LANGUAGE is shown first, so the strip has its
    // own order and does not follow the file.
    writeFile(sb.proj / "T.TPL", "<<DESCRIPTION Order entry>>\r\n<<LANGUAGE Demo>>\r\nBEGIN\r\n");
    // From the name field: Tab Tab to the template name, F2, F1 (strip), Enter picks.
    EXPECT_EQ(sb.run("2", "<Tab><Tab><F2><F1><Enter><F10>"), 0);
    const Frame& list = sb.frame(4);
    EXPECT_EQ(list.rowFrom(10, 40).rfind(kLeft, 0), 0u);
    // The name with its leading blank fills columns 5 to 10 and 64 blanks reach column 74. The
    // border of the list is in column 75 and the frame of the form in column 80.
    EXPECT_EQ(list.rowFrom(13, 5), " T.TPL" + std::string(64, ' ') + "\u2502    \u2551");
    EXPECT_EQ(list.attr(5, 13), 0x70);
    EXPECT_NE(list.row(16).find(" Use Arrows and " + kLeft + "\u2518 to select, F1 View, Esc to exit "), std::string::npos);
    const Frame& strip = sb.frame(5);
    EXPECT_EQ(strip.rowFrom(17, 2).rfind("LANGUAGE:    Demo", 0), 0u);
    EXPECT_EQ(strip.rowFrom(18, 2).rfind("DESCRIPTION: Order entry  ", 0), 0u);
    EXPECT_NE(strip.row(20).find(" F1 View Off. Use Arrows and "), std::string::npos);
    const Frame& after = sb.frame(6);
    EXPECT_EQ(after.rowFrom(10, 28).rfind("T.TPL", 0), 0u);
    EXPECT_EQ(after.rowFrom(10, 40).rfind(" ", 0), 0u);  // the triangle is gone
    // Row 17 was covered by the strip and row 13 by the list. Both must look as they did in the
    // first frame, so the form below was restored and not just blanked.
    EXPECT_EQ(after.row(17), sb.frame(1).row(17));       // strip and list removed
    EXPECT_EQ(after.row(13), sb.frame(1).row(13));
    EXPECT_EQ(after.cursor(), "5,15 on");                 // on to the first screen slot
}

TEST(SelectorForm, ScreensArePickedOneAfterTheOther) {
    SelectorSandbox sb("scrpick");
    for (const char* n : {"A.SCR", "B.SCR", "C.SCR"}) writeFile(sb.proj / n, "s");
    // The order in which a directory lists its files is not assumed. The same listing is taken
    // here, and the slots are compared with it in its own order.
    FileListing listing = listFiles(sb.proj.string() + "/*.SCR");
    ASSERT_EQ(listing.count(), 3);
    // To slot 1, F2, three picks, Esc.
    EXPECT_EQ(sb.run("2", "<Tab><Tab><Tab><Tab><F2><Enter><Enter><Enter><Esc><F10>"), 0);
    EXPECT_EQ(sb.frame(6).rowFrom(15, 4).rfind(kRight, 0), 0u);  // marker left of slot 1
    // The cursor is hidden while the list is open but keeps its place on slot 1.
    EXPECT_EQ(sb.frame(6).cursor(), "5,15 off");
    EXPECT_EQ(sb.frame(7).rowFrom(15, 16).rfind(kRight, 0), 0u);  // then slot 2
    const Frame& f = sb.frame(10);
    // Three Enters with no arrow key between them must give three different names, one per slot,
    // at columns 5, 17 and 29. The screen name is stored without its extension.
    for (int i = 0; i < 3; ++i) {
        std::string name = listing.names[i].substr(0, 1);
        EXPECT_EQ(f.rowFrom(15, 5 + 12 * i).substr(0, 2), name + " ");
    }
    EXPECT_EQ(f.row(8), sb.frame(1).row(8));  // the list is gone
    EXPECT_EQ(f.cursor(), "41,15 on");        // slot 4 is next
}

TEST(SelectorForm, ApplicationPickListUsesTheNamesExtension) {
    SelectorSandbox sb("apppick");
    writeFile(sb.proj / "A.PRG", "a");
    writeFile(sb.proj / "B.TXT", "b");
    std::string p = sb.proj.string();
    // The name OLD.PRG is there for its extension: it limits the list to PRG files, so A.PRG
    // appears in row 10 and B.TXT does not appear in row 11.
    writeFile(sb.work / "VNTRC.GIF", gifText({"VNTRC.GIF", p, "OLD.PRG", p}));
    EXPECT_EQ(sb.run("7", "<F2><Enter><F10>"), 0);
    const Frame& list = sb.frame(2);
    EXPECT_EQ(list.rowFrom(6, 40).rfind(kLeft, 0), 0u);
    EXPECT_EQ(list.rowFrom(10, 5).rfind(" A.PRG ", 0), 0u);
    EXPECT_EQ(list.rowFrom(11, 5).rfind("   ", 0), 0u);
    EXPECT_NE(list.row(13).find(" Use Arrows and " + kLeft + "\u2518 to select, Esc to exit "), std::string::npos);
    const Frame& after = sb.frame(3);
    EXPECT_EQ(after.rowFrom(6, 28).rfind("A.PRG       ", 0), 0u);
    // A pick moves from field 2 to field 4 and passes over the template directory.
    EXPECT_EQ(after.cursor(), "28,10 on");  // on to the template name
    EXPECT_EQ(after.row(11), sb.frame(1).row(11));
}

TEST(SelectorForm, ScreenPreviewShowsTheStoredImage) {
    SelectorSandbox sb("preview");
    // The length 7 has to be given because the header contains NUL bytes, which would end a plain
    // literal early. Its last two bytes are the data size, low byte first: 0F00h = 3840, which is
    // 24 rows of 80 cells with two bytes each.
    std::string image = std::string("\xFD\x00\xB8\x00\x00\x00\x0F", 7) + std::string(3840, '\0');
    for (int i = 0; i < 5; ++i) {
        // Each cell is a character followed by its attribute, so letter i sits at offset 7 + 2 *
        // i. The other cells stay NUL.
        image[7 + i * 2] = "HELLO"[i];
        image[7 + i * 2 + 1] = 0x1E;
    }
    writeFile(sb.proj / "P.SCR", image);
    EXPECT_EQ(sb.run("2", "<Tab><Tab><Tab><Tab><F2><F1>x<Esc><F10>"), 0);
    const Frame& shown = sb.frame(7);
    EXPECT_EQ(shown.row(1).rfind("HELLO\u25A0\u25A0", 0), 0u);  // NUL bytes are shown as FEh
    EXPECT_EQ(shown.attr(1, 1), 0x1E);
    // The stored image covers 24 rows, which leaves row 25 free for the prompt.
    EXPECT_EQ(shown.rowFrom(25, 30), "Press any key to exit");
    EXPECT_EQ(sb.frame(8).row(1), sb.frame(6).row(1));  // the list and the form are back
    EXPECT_EQ(sb.frame(8).row(7), sb.frame(6).row(7));
}

TEST(SelectorForm, ScreenDirectoryThatDoesNotExist) {
    SelectorSandbox sb("noscrdir");
    std::string p = sb.proj.string();
    writeFile(sb.work / "VNTRC.GIF", gifText({"VNTRC.GIF", p, "", p, "", p + "/none"}));
    // F2 over the screens finds nothing; F9 then misses the template.
    EXPECT_EQ(sb.run("7", "<Tab><Tab><Tab><F2><Esc><F9><F10>"), 0);
    // The title is longer than the box: it is cut and stays between the corners.
    const Frame& list = sb.frame(5);
    // The path depends on the sandbox, so the start of the title is compared here and the right
    // corner is checked at its fixed column 75 in the next step.
    EXPECT_EQ(list.rowFrom(10, 4).rfind("\u2558 No files in " + p, 0), 0u) << list.row(10);
    EXPECT_EQ(list.rowFrom(10, 75), "\u255B    \u2551");
    EXPECT_EQ(sb.lastRead().rowFrom(10, 42).rfind(kLeft + "Template does not exist.", 0), 0u);
}

}  // namespace
}  // namespace vantor::test
