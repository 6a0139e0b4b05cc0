/*
 * Runs a machine without a terminal from a script of keys and checks the key codes, the exit code
 * and the text frames written to the screen log. A plain key in the script is typed only when a
 * blocking read asks for it, while a key behind <after N> can also be found by polling. runProgram
 * carries the program's own return value out as the exit code, or 3 when a blocking read finds the
 * script used up. The last tests check the frame format by itself and the choice of machine from
 * environment variables.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/screen_log.h"

using namespace vantor;

namespace {

std::string logPath(const char* name) { return std::string(VANTOR_BINARY_DIR) + "/" + name; }

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(Headless, BlockingReadsTakeScriptKeysInOrderAndEndWithExit3) {
    auto m = openHeadlessMachine("a.1 <Enter><F10>");
    std::vector<KeyCode> got;
    int code = runProgram(*m, [&](Machine& mm) {
        // The loop has no exit of its own: the read that finds the script empty leaves the lambda,
        // and runProgram returns 3. In each code the low byte is the character and the high byte
        // the scan code, as in 0x1E61 for "a" (61h).
        for (;;) got.push_back(biosReadKey(mm));
        return 0;
    });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(got, (std::vector<KeyCode>{0x1E61, 0x342E, 0x0231, 0x3920, key::Enter, key::F10}));
}

TEST(Headless, AfterNMakesTheKeyWaitingFromPollNPlusOne) {
    auto m = openHeadlessMachine("x<after 2><Esc>y");
    EXPECT_FALSE(biosKeyWaiting(*m));  // x is typed only when a read asks for it
    EXPECT_EQ(biosReadKey(*m), 0x2D78);
    // With N = 2, the first two polls answer no and the third yes.
    EXPECT_FALSE(biosKeyWaiting(*m));
    EXPECT_FALSE(biosKeyWaiting(*m));
    EXPECT_TRUE(biosKeyWaiting(*m));
    EXPECT_TRUE(biosKeyWaiting(*m));  // stays waiting until taken
    EXPECT_EQ(biosReadKey(*m), key::Esc);
    EXPECT_FALSE(biosKeyWaiting(*m));
}

TEST(Headless, ScreenLogFramesOnlyBlockingReadsAndTheExit) {
    std::string path = logPath("headless_frames.log");
    auto m = openHeadlessMachine("<after 0>q<Tab>", true, path);
    int code = runProgram(*m, [](Machine& mm) {
        conGotoXY(mm, 3, 2);
        conWrite(mm, "Hi\x01");
        EXPECT_TRUE(biosKeyWaiting(mm));
        EXPECT_EQ(biosReadKey(mm), 0x1071);  // taken by a poll: no frame
        biosSetCursorShape(mm, 0x20, 0);
        EXPECT_EQ(biosReadKey(mm), key::Tab);
        return 7;
    });
    EXPECT_EQ(code, 7);
    // The first newline ends the header line, the second is the blank row 1, then come row 2 and
    // 23 blank rows: 25 in all. The cursor went from column 3 to 6 over three characters, the
    // smiley code being one of them.
    std::string rows = "\n\n  Hi\xE2\x98\xBA\n" + std::string(23, '\n');
    EXPECT_EQ(readFile(path), "=== read 1 cursor 6,2 off" + rows + "=== exit 7 cursor 6,2 off" + rows);
}

TEST(Headless, ExhaustedScriptStillLogsTheFrameThenExits3) {
    std::string path = logPath("headless_exhausted.log");
    auto m = openHeadlessMachine("k", true, path);
    testing::internal::CaptureStderr();
    int code = runProgram(*m, [](Machine& mm) {
        biosReadKey(mm);
        // The script is already empty here, yet this read logs its frame before the run ends, so
        // the log holds read 1, read 2 and exit 3.
        biosReadKey(mm);
        return 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "key input ended\n");
    EXPECT_EQ(code, 3);
    std::string log = readFile(path);
    EXPECT_NE(log.find("=== read 1 cursor 1,1 on\n"), std::string::npos);
    EXPECT_NE(log.find("=== read 2 cursor 1,1 on\n"), std::string::npos);
    EXPECT_NE(log.find("=== exit 3 cursor 1,1 on\n"), std::string::npos);
}

TEST(Headless, PauseTakesAKeyWhileOneIsLeftThenGoesOnAtOnce) {
    std::string path = logPath("headless_pause.log");
    auto m = openHeadlessMachine("z", true, path);
    KeyCode k = 0;
    EXPECT_TRUE(waitAnyKey(*m, &k));
    EXPECT_EQ(k, 0x2C7A);
    // With no key left, a pause returns false and leaves k out of it; unlike a blocking read it
    // does not end the run.
    EXPECT_FALSE(waitAnyKey(*m, &k));
    EXPECT_FALSE(waitAnyKey(*m));
    // An empty log would pass this check too; the next one rules that out.
    EXPECT_EQ(readFile(path).find("=== read 2"), std::string::npos);  // no frame for a pause that did not wait
    EXPECT_NE(readFile(path).find("=== read 1 "), std::string::npos);
}

TEST(Headless, DiscardDropsOnlyAKeyAlreadyTyped) {
    auto m = openHeadlessMachine("a<after 0>b<after 5>c");
    discardKeys(*m);  // nothing typed ahead yet
    EXPECT_EQ(biosReadKey(*m), 0x1E61);
    EXPECT_TRUE(biosKeyWaiting(*m));
    discardKeys(*m);  // b was typed: gone
    discardKeys(*m);  // c waits for polls still to come: kept
    // The blocking read takes c without waiting for its five polls; the count holds a key back
    // from polls only.
    EXPECT_EQ(biosReadKey(*m), 0x2E63);
}

TEST(Headless, BatchRunHasNoKeysAndEndsAReadWithExit3) {
    // The second argument says whether there is a key script; false makes the machine a batch one.
    auto m = openHeadlessMachine("", false);
    EXPECT_TRUE(m->batch);
    EXPECT_TRUE(m->headless);
    testing::internal::CaptureStderr();
    int code = runProgram(*m, [](Machine& mm) { return static_cast<int>(biosReadKey(mm)); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 3);
}

TEST(ScreenLog, FrameWithAttributesAndGlyphs) {
    Machine m;  // light grey on black blanks
    m.charAt(1, 1) = 0x01;   // smiley
    m.attrAt(1, 1) = 0x1F;
    m.charAt(80, 1) = 0xFF;  // a no-break space is no blank: the row keeps it
    m.charAt(3, 2) = 0x7F;   // house
    m.charAt(4, 2) = 0;      // NUL shows as a blank
    m.charAt(5, 2) = 0xCD;   // double line across
    m.charAt(6, 2) = 0;      // trailing NUL removed like a blank
    m.attrAt(80, 25) = 0xA9;
    m.cursor.col = 80;
    m.cursor.row = 25;
    m.cursor.startLine = 0x30;
    // One row of attributes is 80 cells of two hex digits, 160 characters. Dropping the first two
    // makes room for 1F in row 1, and keeping 158 makes room for A9 in row 25.
    std::string grey;
    for (int i = 0; i < 80; ++i) grey += "07";
    std::string expect = "=== exit 0 cursor 80,25 off\n";
    expect += "\xE2\x98\xBA" + std::string(78, ' ') + "\xC2\xA0\n";
    expect += "  \xE2\x8C\x82 \xE2\x95\x90\n";
    expect += std::string(23, '\n');
    expect += "--- attrs\n1F" + grey.substr(2) + "\n";
    for (int r = 2; r <= 24; ++r) expect += grey + "\n";
    expect += grey.substr(0, 158) + "A9\n";
    EXPECT_EQ(formatScreenFrame(m, "=== exit 0 " + cursorText(m), true), expect);
}

TEST(OpenMachine, EnvironmentChoosesModeBatchAndRefusesBadScripts) {
    setenv("VANTOR_CONSOLE", "headless", 1);
    unsetenv("VANTOR_SCREEN_LOG");
    unsetenv("VANTOR_KEYS");
    // Without VANTOR_KEYS the headless machine is a batch one, and VANTOR_MONO selects video mode
    // 7 instead of 3.
    setenv("VANTOR_MONO", "1", 1);
    std::string error;
    auto m = openMachineChecked(error);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->videoMode, 7);
    EXPECT_TRUE(m->headless);
    EXPECT_TRUE(m->batch);
    unsetenv("VANTOR_MONO");

    std::string keys = logPath("open_machine.keys");
    std::FILE* f = std::fopen(keys.c_str(), "w");
    std::fputs("ok<Bogus>", f);
    std::fclose(f);
    setenv("VANTOR_KEYS", keys.c_str(), 1);
    // The valid keys before <Bogus> do not help: the whole script is refused, no machine is
    // returned, and error names the file and line.
    EXPECT_FALSE(openMachineChecked(error));
    EXPECT_EQ(error, "key script " + keys + ": line 1: unknown key name <Bogus>");

    f = std::fopen(keys.c_str(), "w");
    std::fputs("<F2>", f);
    std::fclose(f);
    m = openMachineChecked(error);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->videoMode, 3);
    EXPECT_FALSE(m->batch);
    EXPECT_EQ(biosReadKey(*m), key::F2);

    setenv("VANTOR_KEYS", (keys + ".missing").c_str(), 1);
    EXPECT_FALSE(openMachineChecked(error));
    EXPECT_EQ(error, "cannot read key script " + keys + ".missing: No such file or directory");
    unsetenv("VANTOR_KEYS");
    unsetenv("VANTOR_CONSOLE");
}
