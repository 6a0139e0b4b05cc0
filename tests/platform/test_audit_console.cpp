// The edges of the headless console's start and of program start that the outside relies on: a
// key script that opens but cannot be read, and start failures DOS has no number for.
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/program_start.h"
#include "tests/platform/files_fixture.h"

namespace vantor {
namespace {

using filetest::ScopedEnv;
using filetest::TempDir;

TEST(AuditConsole, KeyScriptThatCannotBeReadIsRefused) {
    TempDir t;
    ScopedEnv console("VANTOR_CONSOLE", std::string("headless"));
    ScopedEnv log("VANTOR_SCREEN_LOG", std::nullopt);
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        // A directory opens like a file on the host; taking it for an empty script would turn a
        // mistyped path into a run that ends at the first read.
        {t.dir("keys.d"), "cannot read key script " + t / "keys.d" + ": Is a directory"},
        {t / "none.keys", "cannot read key script " + t / "none.keys" + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        ScopedEnv keys("VANTOR_KEYS", c.path);
        std::string error;
        EXPECT_FALSE(openMachineChecked(error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
    // An empty file is a script without keys, not a batch run.
    ScopedEnv keys("VANTOR_KEYS", t.file("empty.keys"));
    std::string error;
    auto m = openMachineChecked(error);
    ASSERT_TRUE(m) << error;
    EXPECT_FALSE(m->batch);
}

TEST(AuditConsole, StartFailuresWithoutADosNumberKeepTheirOwn) {
    TempDir t;
    Machine m;
    std::string loop = t / "loop";
    ASSERT_EQ(symlink((t / "loop2").c_str(), loop.c_str()), 0);
    ASSERT_EQ(symlink(loop.c_str(), (t / "loop2").c_str()), 0);
    struct Case {
        std::string program;
        int dosError;
    } cases[] = {
        {loop, ELOOP},                                  // "DOS ERROR 40", not "File not found"
        {t / std::string(300, 'a'), ENAMETOOLONG},      // "DOS ERROR 36"
        {t / "missing", 2},
        {t.dir("sub") + "/", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(startProgram(m, c.program, {}).dosError, c.dosError) << c.program;
}

}  // namespace
}  // namespace vantor
