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
    std::string rows = "\n\n  Hi\xE2\x98\xBA\n" + std::string(23, '\n');
    EXPECT_EQ(readFile(path), "=== read 1 cursor 6,2 off" + rows + "=== exit 7 cursor 6,2 off" + rows);
}
